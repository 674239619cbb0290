#pragma once

#include "questions/question_bank_state.h"
#include "ui/app_theme.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;

namespace tavimo::questions {

class QuestionNetworkImage;

// A picture of a question or its explanation: the local file once its lookup
// has found one, the backend's copy otherwise, a spinner until the lookup ends.
class BankImageBox : public QFrame {
    Q_OBJECT
public:
    enum class Shown { Lookup, LocalFile, BrokenFile, Network };
    Q_ENUM(Shown)

    BankImageBox(QuestionBankScreenState &state, QString key, QString value, QString label, int height, int iconSize,
                 QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    QString key() const { return m_key; }
    QuestionNetworkImage *networkImage() const { return m_network; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QCoro::Task<void> loadFile(QString path);

    QuestionBankScreenState &m_state;
    QString m_key;
    QString m_value; // the stored value cut before its first "?"
    QString m_label;
    int m_iconSize;
    Shown m_shown = Shown::Lookup;
    QString m_filePath;
    QImage m_file;
    bool m_fileDecoded = false;
    QWidget *m_spinner = nullptr;
    QuestionNetworkImage *m_network = nullptr;
};

// The picture boxes of a row, or nullptr when the row has no such picture.
BankImageBox *buildBankQuestionImage(QuestionBankScreenState &state, const QuestionBankRow &row,
                                     QWidget *parent = nullptr);
BankImageBox *buildBankExplanationImage(QuestionBankScreenState &state, const QuestionBankRow &row,
                                        QWidget *parent = nullptr);

// One answer option: its letter and text, marked green when it is the right
// one and the answer is shown.
class BankOptionRow : public QFrame {
    Q_OBJECT
public:
    BankOptionRow(const QString &letter, const QString &text, QWidget *parent = nullptr);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }
    QString letter() const { return m_letter; }

private:
    QString m_letter;
    QLabel *m_letterLabel;
    QLabel *m_check;
    bool m_marked = false;
};

// The option rows of a question in letter order, leaving out empty options.
QList<BankOptionRow *> buildBankOptionRows(const QuestionBankRow &row, QWidget *parent);

// A result of the question bank: context, picture, passage, question,
// difficulty and options above, the reveal and full-view buttons below.
class QuestionBankCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 340;

    QuestionBankCard(QuestionBankScreenState &state, const QuestionBankRow &row, QWidget *parent = nullptr);

    qint64 questionId() const { return m_row.id; }
    bool revealed() const;
    bool passage() const { return m_passage; }

private:
    void refreshReveal();

    QuestionBankScreenState &m_state;
    QuestionBankRow m_row;
    bool m_passage;
    QList<BankOptionRow *> m_options;
    QPushButton *m_revealButton;
    // The card's inner box, which scrolls the question and its options.
    QScrollArea *m_scroll = nullptr;
};

QuestionBankCard *buildQuestionBankCard(QuestionBankScreenState &state, const QuestionBankRow &row,
                                        QWidget *parent = nullptr);

// Looks up the local files of the rows' pictures, one at a time, each key
// once per screen; answers after the screen has gone are dropped.
QCoro::Task<void> loadQuestionBankImages(QPointer<QuestionBankScreenState> state, QList<QuestionBankRow> rows);

// Shared looks of the bank's cards and dialog.
namespace bank {
inline const QColor kGreen{0x05, 0x96, 0x69};
inline const QColor kAmber{0xD9, 0x77, 0x06};
inline const QColor kRed{0xDC, 0x26, 0x26};
inline const QColor &kTextDark = ui::colors::kGrey900;
inline const QColor &kTextGrey = ui::colors::kGrey600;
inline const QColor &kBorderGrey = ui::colors::kGrey300;

QColor difficultyColor(const QString &difficulty);
// A caption in small grey capitals ("PASSAGE", "QUESTION", ...).
QLabel *caption(const QString &text, QWidget *parent);
// A light box captioned "PASSAGE" holding the given paragraphs.
QFrame *passageBox(const QStringList &paragraphs, QWidget *parent);
} // namespace bank

} // namespace tavimo::questions
