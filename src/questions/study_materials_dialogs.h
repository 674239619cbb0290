#pragma once

#include "ui/dialog_layer.h"

#include <QColor>
#include <QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavimo::questions {

// A word-wrapped label of plain text with its style, as the study-materials
// screen and its dialogs draw their texts.
QLabel *plainLabel(const QString &text, const QString &name, const QString &style, QWidget *parent);

// Asks before a download replaces a filled store. Accepted by "DOWNLOAD";
// "CANCEL", Escape, a click beside it and closing the window all count as no.
class ReplaceDataDialog : public ui::DialogCard {
    Q_OBJECT
public:
    // `current` is the line about what the store holds now.
    ReplaceDataDialog(const QString &current, QWidget *parent);
};

// The progress of one download: a turning bar, a warning, and the lines of
// the download's log. It cannot be dismissed while the download runs; once it
// has ended, "CLOSE" appears and Escape closes it too; a click beside it
// never does.
class DownloadProgressDialog : public ui::DialogCard {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 400;

    explicit DownloadProgressDialog(QWidget *parent);

    // Shows these lines and whether the download still runs.
    void showState(const QStringList &lines, bool downloading);

    // The colour and weight of a log line, chosen by what it says.
    struct LineStyle {
        QColor colour;
        bool bold = false;
    };
    static LineStyle lineStyle(const QString &line);

private:
    QVBoxLayout *m_lines;
    QWidget *m_scroll;
    QPushButton *m_close;
};

} // namespace tavimo::questions
