#pragma once

#include <QString>

// A new empty file (mode 0600) named `<beside>.carwash-<tag>`, removed again unless it is put in
// place. Before the file is made, a marker naming it goes into the shop's Database/.unfinished
// folder, so a file left by a program that was killed half-way (a backup, a restore, an export:
// they hold member data) is found and removed at the next start. Throws AppError when it cannot.
class MarkedTempFile {
public:
    MarkedTempFile(const QString &beside, const QString &database);
    ~MarkedTempFile();
    MarkedTempFile(const MarkedTempFile &) = delete;
    MarkedTempFile &operator=(const MarkedTempFile &) = delete;

    const QString &path() const { return path_; }

    // Puts the file in place of target atomically, as it is.
    void replace(const QString &target);
    // The same for a database file: target's stale side files go first, or SQLite would replay an
    // old -wal onto the new file.
    void moveTo(const QString &target);

    // Removes the files that killed programs left, as their markers in databaseFolder name them.
    static void removeLeftovers(const QString &databaseFolder);

    // Makes a rename or removal in the folder of path last through a power cut.
    static void syncFolderOf(const QString &path);

    static void removeSideFiles(const QString &db);
    static void removeWithSideFiles(const QString &db);

private:
    QString path_;
    QString marker_;
    bool kept_ = false;
};
