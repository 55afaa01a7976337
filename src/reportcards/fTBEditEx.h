#pragma once
// The edit dialog of one text module: creates or changes the store's work record.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

// Characters a code may hold: digits, "A"-"Z", "a"-"z", "_", "Ä" to "Ü" and "ä" to "ü"
// in Latin-1 order, and "ß".
bool TBCodeZeichenErlaubt(QChar c);
QString TBCodeFiltern(const QString &typed);
// The font size the text field opens with: the remembered one when it lies from 11 to 29, else 10.
int TBEditFontSize(int remembered);

class TfrmTBEditEx : public QDialog {
    Q_OBJECT
public:
    static constexpr int Neu = -1;
    static constexpr int NeuAusText = -99;  // a new module from a given text: the code is typed anew

    explicit TfrmTBEditEx(QWidget *owner = nullptr);
    // Edits the store's work record; true when saved with code and text.
    bool Execute(int aTBID, bool OnlyTextChange);
    // Stores the work record from the fields; false (dialog stays open) when it was not stored.
    bool Speichern();
    void Neu_();
    int FTBID = -1;

    QLineEdit *edSammlungID;
    QLineEdit *edCode;
    QPlainTextEdit *edText;
    QComboBox *cbBereich;
    QComboBox *cbTBWertung;
    QSpinBox *eFontSize;
    QLabel *lbGruppe;
    QLabel *lbRich;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btNeu;
    QPushButton *btVariablen;
    QMenu *pmnuVariablen;

    // The font size remembered for the program run.
    static int &RememberedFontSize();

private:
    void check();
    void insertVariable(const QString &text);
    QString captionNew() const;
};

// The text variables by group ("Schüler", "Schule", "Datum") as sub-menus of
// menu; choosing one hands its caption to einfuegen. The short first name
// "<Schülervorname1>" only where the caller offers it.
void TextvariablenMenuFuellen(QMenu *menu, bool mitVorname1, const std::function<void(const QString &)> &einfuegen);
