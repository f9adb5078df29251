#include "app/mainwindow.h"

#include "core/backup.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/prompt.h"
#include "ui/seams.h"

// Backup and restore act on the shop opened at start-up, its file or its server. Both end the
// program when they succeed, so the next start opens the database afresh. A missing server tool,
// the backup tool's own complaint and the reason a copy is refused are told in their words; every
// other failure in the general message.

void MainWindow::backUp()
{
    if (!requireRight(QStringLiteral("备份数据")))
        return;
    // A file already there is replaced without a question.
    const QString target = FileChooser::saveReplacing(this, QString(), QString());
    if (target.isEmpty())
        return;
    // The online backup (and pg_dump's snapshot) reads one consistent state while the connection
    // stays open, so the connection need not be closed and a failed copy leaves the program as it was.
    try {
        Backup::save(dm().path(), target);
    } catch (const Backup::ToolError &e) {
        Prompt::warn(e.text());
        return;
    } catch (const AppError &) {
        Prompt::warn(QStringLiteral("备份过程发现异常！"));
        return;
    }
    Prompt::warn(QStringLiteral("备份成功！"));
    quitProgram(0);
}

void MainWindow::restore()
{
    if (!requireRight(QStringLiteral("恢复数据")))
        return;
    if (!Prompt::ask(QStringLiteral("确定要进行恢复操作吗？")))
        return;
    dm().close();
    const QString source = FileChooser::open(this, QString(), QString());
    if (source.isEmpty()) {
        quitProgram(0);
        return;
    }
    // A refused or failed restore changes nothing; the connection opens again at its next use.
    // The program's connection, closed above, holds no lock that pg_restore's drops would wait for.
    try {
        // A copy without a manifest cannot be told from one damaged since it was made.
        const auto confirm
            = [] { return Prompt::ask(QStringLiteral("此备份没有校验信息，无法确认其完整，仍要恢复吗？")); };
        if (!Backup::restore(dm().path(), source, confirm))
            return;
    } catch (const Backup::ToolError &e) {
        Prompt::warn(e.text());
        return;
    } catch (const Backup::Refused &e) {
        Prompt::warn(e.text());
        return;
    } catch (const AppError &) {
        Prompt::warn(QStringLiteral("恢复过程发现异常！"));
        return;
    }
    Prompt::warn(QStringLiteral("恢复数据成功，请重启软件！"));
    quitProgram(0);
}
