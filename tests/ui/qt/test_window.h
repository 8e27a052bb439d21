#pragma once

#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "fixed_clock.h"
#include "form1.h"
#include "recording_library.h"
#include "terminal.h"

namespace korvel::ui::test {

// A window on a recording library, a fixed clock and a capture file in a fresh folder.
struct Window {
    explicit Window(const QString& captureName = QStringLiteral("DATA.TXT"))
        : capturePath(dir.filePath(captureName)),
          terminal(library, clock, capturePath.toStdString()),
          form(terminal) {}

    template <typename T = QWidget>
    T* Child(const char* name) {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    void Click(const char* name) { Child<QPushButton>(name)->click(); }
    std::string Display() const { return terminal.Display().Text(); }

    korvel::test::RecordingLibrary library;
    korvel::test::FixedClock clock;
    QTemporaryDir dir;
    QString capturePath;
    core::Terminal terminal;
    Form1 form;
};

}  // namespace korvel::ui::test
