// The track receiver info blob on its own.
#include "BlobFuzz.h"

PELLWICK_BLOB_FUZZER(SqliteBlobCodecs::parseTrackReceiverInfo(blob))
