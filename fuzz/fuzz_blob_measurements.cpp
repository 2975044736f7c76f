// The measurement series blob.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseMeasurements(blob))
