/*
 * Wraps SQLite's default VFS in a second one that becomes the default while the object lives. Open
 * lets the real layer open its file in extra space behind a small header, then hands SQLite a
 * method table that forwards each call to the real file, except that xWrite looks at the flag
 * first. SQLite's callbacks are plain function pointers, so all state is static and only one
 * object may exist at a time.
 */
#pragma once
// A disk that fills up on demand: while a FullDisk lives and `full` is set,
// every write of the database engine fails as on a full disk. It stands
// between the engine and its usual file layer for every database opened
// meanwhile.
#include <sqlite3.h>

namespace vesk::test {

class FullDisk {
public:
    FullDisk()
    {
        s_base = sqlite3_vfs_find(nullptr);
        // The copy keeps the remaining entries, such as deleting files and resolving paths, on the
        // base layer's own functions.
        s_vfs = *s_base;
        s_vfs.zName = "vesk_full_disk";
        // SQLite allocates this many bytes for each file, so there must be room for our header and
        // the base layer's file after it.
        s_vfs.szOsFile = int(sizeof(File)) + s_base->szOsFile;
        s_vfs.xOpen = &Open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&s_vfs);
        // Registering the base again with the default flag makes it the default once more.
        sqlite3_vfs_register(s_base, 1);
        // The flag is static and would otherwise carry over to the next FullDisk.
        full = false;
    }
    // The destructor of a copy would unregister the layer while the first object still relied on
    // it.
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    static inline bool full = false;

private:
    struct File {
        // Must stay the first member: SQLite passes a pointer to it, and Real casts that pointer
        // back to File.
        sqlite3_file base;
        sqlite3_file *real;
    };
    static sqlite3_file *Real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        // A null table tells SQLite there is nothing to close if the open below fails.
        file->base.pMethods = nullptr;
        const int rc = s_base->xOpen(s_base, name, file->real, flags, outFlags);
        if (rc == SQLITE_OK && file->real->pMethods) {
            // Starting from the real table keeps its iVersion, by which SQLite knows which of the
            // later methods it may call.
            s_methods = *file->real->pMethods;
            s_methods.xClose = [](sqlite3_file *x) { return Real(x)->pMethods->xClose(Real(x)); };
            s_methods.xRead = [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) {
                return Real(x)->pMethods->xRead(Real(x), b, n, o);
            };
            s_methods.xWrite = [](sqlite3_file *x, const void *b, int n, sqlite3_int64 o) {
                // The real file is not touched when full is set; reads, locks and syncs still go
                // through, as on a disk that has merely run out of space.
                return full ? SQLITE_FULL : Real(x)->pMethods->xWrite(Real(x), b, n, o);
            };
            s_methods.xTruncate = [](sqlite3_file *x, sqlite3_int64 s) {
                return Real(x)->pMethods->xTruncate(Real(x), s);
            };
            s_methods.xSync = [](sqlite3_file *x, int fl) { return Real(x)->pMethods->xSync(Real(x), fl); };
            s_methods.xFileSize = [](sqlite3_file *x, sqlite3_int64 *s) {
                return Real(x)->pMethods->xFileSize(Real(x), s);
            };
            s_methods.xLock = [](sqlite3_file *x, int l) { return Real(x)->pMethods->xLock(Real(x), l); };
            s_methods.xUnlock = [](sqlite3_file *x, int l) { return Real(x)->pMethods->xUnlock(Real(x), l); };
            s_methods.xCheckReservedLock = [](sqlite3_file *x, int *r) {
                return Real(x)->pMethods->xCheckReservedLock(Real(x), r);
            };
            s_methods.xFileControl = [](sqlite3_file *x, int op, void *a) {
                return Real(x)->pMethods->xFileControl(Real(x), op, a);
            };
            s_methods.xSectorSize = [](sqlite3_file *x) { return Real(x)->pMethods->xSectorSize(Real(x)); };
            s_methods.xDeviceCharacteristics = [](sqlite3_file *x) {
                return Real(x)->pMethods->xDeviceCharacteristics(Real(x));
            };
            s_methods.xShmMap = [](sqlite3_file *x, int r, int s, int e, void volatile **p) {
                return Real(x)->pMethods->xShmMap(Real(x), r, s, e, p);
            };
            s_methods.xShmLock = [](sqlite3_file *x, int o, int n, int fl) {
                return Real(x)->pMethods->xShmLock(Real(x), o, n, fl);
            };
            s_methods.xShmBarrier = [](sqlite3_file *x) { Real(x)->pMethods->xShmBarrier(Real(x)); };
            s_methods.xShmUnmap = [](sqlite3_file *x, int d) { return Real(x)->pMethods->xShmUnmap(Real(x), d); };
            s_methods.xFetch = [](sqlite3_file *x, sqlite3_int64 o, int n, void **p) {
                return Real(x)->pMethods->xFetch(Real(x), o, n, p);
            };
            s_methods.xUnfetch = [](sqlite3_file *x, sqlite3_int64 o, void *p) {
                return Real(x)->pMethods->xUnfetch(Real(x), o, p);
            };
            file->base.pMethods = &s_methods;
        }
        return rc;
    }

    static inline sqlite3_vfs *s_base = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_methods{};
};

} // namespace vesk::test
