// Saved progress in a browser: the data folder is IndexedDB-backed (IDBFS,
// mounted and loaded by the page before the game starts), and every SQLite
// file the game writes goes through a thin VFS over SQLite's own that notes a
// write, so the frame after a commit copies the folder to IndexedDB.
//
// SQLite's own VFS also gets a page size of 32 KiB: the wasm page is 64 KiB,
// and SQLite maps its WAL index in page-size pieces but unmaps 32 KiB regions,
// a partial unmap the toolchain's munmap refuses while keeping its lock, so
// closing a second WAL database with a thread alive would hang.
#include "platform/web/WebStorage.h"

#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include <atomic>

namespace pc {
namespace {

// Writes to the data folder's databases so far; a frame after one asks for a copy.
std::atomic<unsigned> g_writes{0};
unsigned g_copied = 0;  // the count at the last copy asked for (the page's thread)

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;  // the rest of this allocation
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), out, n, at); }
int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  const int rc = Real(f)->pMethods->xWrite(Real(f), data, n, at);
  if (rc == SQLITE_OK) ++g_writes;
  return rc;
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  const int rc = Real(f)->pMethods->xTruncate(Real(f), size);
  if (rc == SQLITE_OK) ++g_writes;
  return rc;
}
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

const sqlite3_io_methods kMethods = {3,        Close,     Read,      Write,         Truncate,    Sync,
                                     FileSize, Lock,      Unlock,    CheckReservedLock, FileControl, SectorSize,
                                     DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  const int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
  // The real file's methods are set on success only; SQLite closes a file only when pMethods is set.
  shim->base.pMethods = shim->real->pMethods ? &kMethods : nullptr;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = g_real->xDelete(g_real, name, syncDir);
  if (rc == SQLITE_OK) ++g_writes;
  return rc;
}

int SmallPages() { return 32768; }

}  // namespace

void WebStorage::Install() {
  static bool done = false;
  if (done) return;
  done = true;
  sqlite3_initialize();
  g_real = sqlite3_vfs_find(nullptr);
  if (!g_real) return;
  g_real->xSetSystemCall(g_real, "getpagesize", reinterpret_cast<sqlite3_syscall_ptr>(SmallPages));
  g_vfs = *g_real;
  g_vfs.zName = "policecar-web";
  g_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.pNext = nullptr;
  sqlite3_vfs_register(&g_vfs, 1);
}

unsigned WebStorage::Writes() { return g_writes.load(); }

void WebStorage::AfterFrame() {
  const unsigned writes = g_writes.load();
  if (writes == g_copied) return;
  g_copied = writes;
  EM_ASM({ if (Module.saveProgress) Module.saveProgress(); });
}

namespace {
// Before main: the first database opens at the game's start.
const bool g_installed = (WebStorage::Install(), true);
}  // namespace

}  // namespace pc

// The page reads it before each copy, so it knows which writes a finished copy holds.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned pc_web_writes() { return pc::WebStorage::Writes(); }
