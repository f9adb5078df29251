#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Desks as processes of their own (the program CARWASH_TEST_DESK names), one per argument list:
// each opens the shop and says "ready", then all are told to go at once. Each desk's whole output
// after "ready", in the order given; fewer when one failed to start, open or finish (the test is
// failed then, with the reason).
QList<QByteArray> runDesksTogether(const QList<QStringList> &arguments);
