// The split-source blob and the track receiver info blob it nests.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseSplitSource(blob))
