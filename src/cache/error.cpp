/*
 * Turns an LMDB return code into an Error with LMDB's message.
 */
#include "cache/error.hpp"

#include <lmdb.h>

namespace zorva::cache {

Error Error::lmdb(int rc) { return Error(Kind::Lmdb, mdb_strerror(rc), rc); }

}  // namespace zorva::cache
