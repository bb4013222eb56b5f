#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace corvane::test {

// The child control of `parent` named `name`; a test that asks for one that
// is not there stops with its name.
template <typename Control>
Control* NamedChild(const QWidget& parent, const char* name) {
    auto* control = parent.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control named %s", name);
    return control;
}

}  // namespace corvane::test
