#pragma once

#include "data/dberror.h"

#include <QString>
#include <functional>

// Whole-database copies for backup and restore. Both throw AppError when they fail.
//
// A shop on a file: copies through SQLite's online backup, so a copy is consistent while the
// companion program writes. A shop on a server (Database/server.conf): PostgreSQL's own tools,
// pg_dump's custom format written and pg_restore's read back in one transaction.
namespace Backup {
// A failure the operator can act on, told in its own words rather than the general message: a
// server tool that is not installed, or the backup tool's own complaint.
class ToolError : public AppError {
public:
    using AppError::AppError;
};

// A copy that restore will not take, with the reason in the operator's words.
class Refused : public AppError {
public:
    using AppError::AppError;
};

// Writes a copy of the database to target (replacing it), readable by the owner only, with its
// manifest beside it (BackupManifest). A failed copy leaves nothing and an existing target as it
// was; a copy killed half-way is at worst without its manifest, never beside another copy's.
void save(const QString &database, const QString &target);

// Checks source: against its manifest, as a whole file, and for values no operation writes; a copy
// without a manifest is taken only when confirmUnverified answers true. Then keeps the current
// contents as database + ".bak" (with its manifest) and puts source's contents into the database.
// True when restored, false when declined; throws Refused or AppError, and then nothing changed.
bool restore(const QString &database, const QString &source, const std::function<bool()> &confirmUnverified = {});

// Removes the files that a backup, restore or export killed half-way left behind; at every start.
void removeLeftovers(const QString &databaseFolder);

// Tests stop a copy at a named step ("saved", "incoming", "old manifest gone", "copy in place") as
// a kill would.
void setStepHook(std::function<void(const char *step)> hook);

// The path of a PostgreSQL client tool (pg_dump, pg_restore), empty when it is not installed.
QString serverTool(const QString &name);
// The folder whose <version>/bin folders hold the server tools (Debian's /usr/lib/postgresql);
// tests point it elsewhere.
void setServerToolsRoot(const QString &folder);
} // namespace Backup
