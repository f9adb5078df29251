#pragma once

#include <QString>
#include <functional>

// Whole-database copies for backup and restore, through SQLite's online backup, so a copy is
// consistent while the companion program writes. Both throw AppError when they fail.
namespace Backup {
// Writes a single-file copy of the database to target (replacing it), readable by the owner only.
void save(const QString &database, const QString &target);

// Checks that source is a database holding the program's tables, keeps the current contents as
// database + ".bak", then puts source's contents into the database. When it fails nothing changed.
void restore(const QString &database, const QString &source);

// Removes the copies that a backup or restore killed half-way left behind; at every start.
void removeLeftovers(const QString &databaseFolder);

// Tests stop a copy at a named step ("saved", "incoming") as a kill would.
void setStepHook(std::function<void(const char *step)> hook);
} // namespace Backup
