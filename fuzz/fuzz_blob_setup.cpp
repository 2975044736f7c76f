// The setup blob.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseSetup(blob))
