#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs an action once a burst of calls has paused, as a search waits for the typing to pause.
// The pause is a timer; tests act as the timer through pending() and fire().
class Debouncer : public QObject {
public:
    static constexpr int DefaultDelayMs = 150;

    Debouncer(std::function<void()> action, QObject *parent, int delayMs = DefaultDelayMs);

    void poke(); // (re)starts the pause
    void cancel();
    bool pending() const { return timer_.isActive(); }
    void fire(); // what the timer does at the end of the pause: runs the action when pending

private:
    std::function<void()> action_;
    QTimer timer_;
};
