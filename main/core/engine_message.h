#pragma once
// How an engine reports what the person must be told. Engines never show a message box: a
// routine returns its messages in its result, in the order the old program showed them, and the
// window (or zytool, or the local service) shows them. Inside an engine a database or arithmetic
// fault is a DbError exception; the routine the caller called catches it at its boundary and
// returns it as a message.

#include "core/desktop.h"

#include <QList>
#include <QString>

namespace zy {

struct EngineMessage {
    QString title;  // empty: the program's default title
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool operator==(const EngineMessage&) const = default;
};

using EngineMessages = QList<EngineMessage>;

// Shows each message through the desktop, in order.
inline void ShowMessages(Desktop& desktop, const EngineMessages& messages)
{
    for (const EngineMessage& m : messages) desktop.message(m.title, m.text, m.icon);
}

}  // namespace zy
