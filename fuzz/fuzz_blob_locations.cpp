// The location list blob, and the pair and single-location blobs.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseLocationList(blob); SqliteBlobCodecs::parsePairOfDoubles(blob);
                     SqliteBlobCodecs::parseLocation2D(blob))
