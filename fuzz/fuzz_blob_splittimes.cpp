// The split-time blob and the list of doubles.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseSplitTimes(blob); SqliteBlobCodecs::parseDoubleList(blob))
