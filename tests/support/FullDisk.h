#pragma once
// A device that fills up under the prefs store of one data folder: a VFS over
// SQLite's default one, made the default, through which every write to the
// store's files fails with SQLITE_FULL once the device is full, as a disk's
// ENOSPC does. Until then, and for every other file, it only passes calls on.
// Header-only: each test binary that uses it has its own.

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

namespace pc::testing {

class FullDisk {
 public:
  // The one device, installed as the default VFS on first use.
  static FullDisk& Get() {
    static FullDisk disk;
    return disk;
  }

  // The store in `folder` fills up once `commits` more commits have reached its log (0: now).
  void FillAfter(const std::filesystem::path& folder, int commits = 0) {
    {
      std::lock_guard lock(m_mutex);
      m_store = (folder / "prefs.db").string();
    }
    m_commitsLeft = commits;
    m_full = commits == 0;
  }
  // Room again.
  void Free() {
    m_full = false;
    m_commitsLeft = -1;
  }
  bool full() const { return m_full; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps it valid until the file is closed
  };

  // One of the watched store's files; its -wal alone when `log`.
  bool Watches(const char* name, bool log) {
    std::lock_guard lock(m_mutex);
    if (m_store.empty() || !name) return false;
    const std::string path = name;
    return log ? path == m_store + "-wal" : path.rfind(m_store, 0) == 0;
  }

  FullDisk() {
    m_real = sqlite3_vfs_find(nullptr);
    m_vfs = *m_real;
    m_vfs.zName = "pc-full-disk";
    m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
    m_vfs.pAppData = this;
    m_vfs.xOpen = &Open;
    m_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Get().m_real->xDelete(Get().m_real, name, sync); };
    m_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return Get().m_real->xAccess(Get().m_real, name, flags, out);
    };
    m_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return Get().m_real->xFullPathname(Get().m_real, name, n, out);
    };
    m_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return Get().m_real->xDlOpen(Get().m_real, name); };
    m_vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { Get().m_real->xDlError(Get().m_real, n, out); };
    m_vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* name) {
      return Get().m_real->xDlSym(Get().m_real, handle, name);
    };
    m_vfs.xDlClose = [](sqlite3_vfs*, void* handle) { Get().m_real->xDlClose(Get().m_real, handle); };
    m_vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Get().m_real->xRandomness(Get().m_real, n, out); };
    m_vfs.xSleep = [](sqlite3_vfs*, int us) { return Get().m_real->xSleep(Get().m_real, us); };
    m_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return Get().m_real->xCurrentTime(Get().m_real, out); };
    m_vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
      return Get().m_real->xGetLastError(Get().m_real, n, out);
    };
    m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return Get().m_real->xCurrentTimeInt64(Get().m_real, out);
    };
    sqlite3_vfs_register(&m_vfs, 1);
  }

  static File& Of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
  static const sqlite3_io_methods& Real(sqlite3_file* f) { return *Of(f).real->pMethods; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* out, int flags, int* outFlags) {
    FullDisk& disk = Get();
    File& file = Of(out);
    file.base.pMethods = nullptr;
    file.real = reinterpret_cast<sqlite3_file*>(&file + 1);
    const int rc = disk.m_real->xOpen(disk.m_real, name, file.real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    file.name = name;
    file.base.pMethods = &kMethods;
    return SQLITE_OK;
  }

  static int Close(sqlite3_file* f) {
    const int rc = Real(f).xClose(Of(f).real);
    f->pMethods = nullptr;
    return rc;
  }
  static int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (Get().m_full && Get().Watches(Of(f).name, false)) return SQLITE_FULL;
    return Real(f).xWrite(Of(f).real, data, n, at);
  }
  static int Sync(sqlite3_file* f, int flags) {
    const int rc = Real(f).xSync(Of(f).real, flags);
    FullDisk& disk = Get();
    if (rc == SQLITE_OK && disk.m_commitsLeft > 0 && disk.Watches(Of(f).name, true) && --disk.m_commitsLeft == 0) {
      disk.m_full = true;
    }
    return rc;
  }

  static constexpr sqlite3_io_methods kMethods = {
      3,
      &Close,
      [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return Real(f).xRead(Of(f).real, out, n, at); },
      &Write,
      [](sqlite3_file* f, sqlite3_int64 size) { return Real(f).xTruncate(Of(f).real, size); },
      &Sync,
      [](sqlite3_file* f, sqlite3_int64* size) { return Real(f).xFileSize(Of(f).real, size); },
      [](sqlite3_file* f, int lock) { return Real(f).xLock(Of(f).real, lock); },
      [](sqlite3_file* f, int lock) { return Real(f).xUnlock(Of(f).real, lock); },
      [](sqlite3_file* f, int* out) { return Real(f).xCheckReservedLock(Of(f).real, out); },
      [](sqlite3_file* f, int op, void* arg) { return Real(f).xFileControl(Of(f).real, op, arg); },
      [](sqlite3_file* f) { return Real(f).xSectorSize(Of(f).real); },
      [](sqlite3_file* f) { return Real(f).xDeviceCharacteristics(Of(f).real); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f).xShmMap(Of(f).real, page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return Real(f).xShmLock(Of(f).real, offset, n, flags); },
      [](sqlite3_file* f) { Real(f).xShmBarrier(Of(f).real); },
      [](sqlite3_file* f, int remove) { return Real(f).xShmUnmap(Of(f).real, remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f).xFetch(Of(f).real, at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f).xUnfetch(Of(f).real, at, p); },
  };

  sqlite3_vfs* m_real = nullptr;
  sqlite3_vfs m_vfs{};
  std::mutex m_mutex;
  std::string m_store;  // the watched store's file; its -wal and -shm share the prefix
  std::atomic<int> m_commitsLeft{-1};
  std::atomic<bool> m_full{false};
};

}  // namespace pc::testing
