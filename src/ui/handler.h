#pragma once

#include "ui/application.h"

#include <QObject>
#include <functional>
#include <type_traits>

// Connects a signal to a handler whose errors stay inside the slot: a DbError or one of the
// program's own errors is shown by the default error report there, since Qt leaves an exception
// that leaves a slot undefined. The handler may take the signal's arguments or none.
template <typename Func, typename Handler>
QMetaObject::Connection connectHandler(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal,
    const QObject *context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](auto &&...args) {
        guarded([&] {
            if constexpr (std::is_invocable_v<const Handler &, decltype(args)...>)
                std::invoke(handler, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler);
        });
    });
}
