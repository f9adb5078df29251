/*
 * Each poke restarts a single-shot timer, so the action runs once after the delay passes without
 * another poke.
 */
#include "ui/debouncer.h"

Debouncer::Debouncer(std::function<void()> action, QObject *parent, int delayMs)
    : QObject(parent)
    , action_(std::move(action))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { action_(); });
}

void Debouncer::poke() { timer_.start(); }

void Debouncer::cancel() { timer_.stop(); }

void Debouncer::fire()
{
    if (!timer_.isActive())
        return;
    // Stopped first, so the timer cannot run the action again.
    timer_.stop();
    action_();
}
