#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running copy per desktop user: a lock file in the user's runtime folder. A lock left
// by a run that crashed names a process that is gone and does not count.
class SingleInstance {
public:
    explicit SingleInstance(const QString &name);
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};
