#pragma once
// The browser build's saved progress: SQLite's files in the IndexedDB-backed
// data folder, copied to IndexedDB by the page after a frame that wrote any.

namespace pc {

class WebStorage {
 public:
  // Puts the noting VFS in front of SQLite's own; runs before main, once.
  static void Install();
  // Writes to database files so far.
  static unsigned Writes();
  // After each frame: asks the page to copy the folder when a database was written.
  static void AfterFrame();
};

}  // namespace pc
