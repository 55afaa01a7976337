/*
 * Lets the user edit one text module in a modal dialog and stores it through the work record
 * gTextbausteine->ABaustein. The caller has that record filled before Execute, which copies it
 * into the fields and blocks until the dialog closes. Speichern goes the other way: it builds a
 * new record from the fields, checks the code for a clash, puts the record into the store and
 * saves it under FTBID. A negative FTBID stands for a new module, and Neu_ switches an open dialog
 * to that state. The menu of text variables is built by a free function that hands each chosen
 * caption to a callback.
 */
#include "reportcards/fTBEditEx.h"

#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <vector>

// The two umlaut ranges take in the accented letters between their ends: "É" (0xC9) passes, "À"
// (0xC0) does not. "ß" (0xDF) lies between the ranges and so needs its own test.
bool TBCodeZeichenErlaubt(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' ||
           (u >= 0xC4 && u <= 0xDC) || (u >= 0xE4 && u <= 0xFC) || u == 0xDF;
}

// Drops forbidden characters and keeps the rest in order, so "A-1 b" becomes "A1b". The result can
// be empty.
QString TBCodeFiltern(const QString &typed)
{
    QString out;
    for (QChar c : typed)
        if (TBCodeZeichenErlaubt(c))
            out += c;
    return out;
}

// The spin box allows 8 to 30, so a remembered 8, 9 or 30 opens as 10 the next time.
int TBEditFontSize(int remembered)
{
    return remembered >= 11 && remembered <= 29 ? remembered : 10;
}

// Returns a reference to a function-local static, so callers assign through it and all instances
// of the dialog share one value.
int &TfrmTBEditEx::RememberedFontSize()
{
    static int size = 10;
    return size;
}

namespace {
// Execute offers these in addition to the collection's own list. They are plain ASCII, which the
// QLatin1String comparison there relies on.
const char *const kFesteBereiche[] = {"AV", "SV", "BM", "VS", "AG", "IN", "DE:LS", "DE:SR",
                                      "DE:SP", "MA:ME", "MA:RF", "MA:ZA", "BPS", "SLE"};
}

// Builds and connects the widgets but loads no module; Execute fills the fields on each call. The
// widgets are children of the dialog and are deleted with it.
TfrmTBEditEx::TfrmTBEditEx(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTBEditEx"));
    setWindowTitle(QStringLiteral("Textbaustein bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edSammlungID = new QLineEdit(this);
    edSammlungID->setObjectName(QStringLiteral("edSammlungID"));
    edSammlungID->setToolTip(QStringLiteral("Nr. der Bausteinsammlung (1...9999)"));
    form->addRow(QStringLiteral("Bausteinsammlung"), edSammlungID);
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setMaxLength(40);
    form->addRow(QString::fromUtf8("Kürzel"), edCode);
    lbGruppe = new QLabel(this);
    lbGruppe->setObjectName(QStringLiteral("lbGruppe"));
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    // Editable, so that a value outside the list can be typed, and shown by Execute.
    cbBereich->setEditable(true);
    form->addRow(lbGruppe, cbBereich);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    // The entries run from 0 to 9 in order, so the index is the grade itself. Execute and
    // Speichern use the index directly and depend on this.
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    form->addRow(QStringLiteral("Wertungsstufe"), cbTBWertung);
    layout->addLayout(form);
    edText = new QPlainTextEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    layout->addWidget(edText, 1);
    lbRich = new QLabel(QString::fromUtf8("Formatierter Textbaustein: der Text kann hier nicht geändert werden."), this);
    lbRich->setObjectName(QStringLiteral("lbRich"));
    lbRich->hide();
    layout->addWidget(lbRich);

    auto *buttons = new QHBoxLayout;
    btVariablen = new QPushButton(QString::fromUtf8("Textvariable einfügen"), this);
    btVariablen->setObjectName(QStringLiteral("btVariablen"));
    eFontSize = new QSpinBox(this);
    eFontSize->setObjectName(QStringLiteral("eFontSize"));
    // Raises the spin box from its initial 0 to 8. The valueChanged handler is connected further
    // down, so this step does not overwrite the remembered size.
    eFontSize->setRange(8, 30);
    btNeu = new QPushButton(QStringLiteral("Neu"), this);
    btNeu->setObjectName(QStringLiteral("btNeu"));
    btnOK = new QPushButton(QStringLiteral("Speichern"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btVariablen);
    buttons->addWidget(eFontSize);
    buttons->addStretch();
    buttons->addWidget(btNeu);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    pmnuVariablen = new QMenu(this);
    pmnuVariablen->setObjectName(QStringLiteral("pmnuVariablen"));
    TextvariablenMenuFuellen(pmnuVariablen, true, [this](const QString &text) { insertVariable(text); });

    connect(btVariablen, &QPushButton::clicked, this, [this] {
        pmnuVariablen->popup(btVariablen->mapToGlobal(QPoint(-120, -40)));
    });
    // The size is remembered as soon as it changes, so it survives a cancelled dialog too.
    connect(eFontSize, qOverload<int>(&QSpinBox::valueChanged), this, [this](int size) {
        QFont f = edText->font();
        f.setPointSize(size);
        edText->setFont(f);
        RememberedFontSize() = size;
    });
    // textEdited fires for user input only, so the setText call in the handler does not start it
    // again.
    connect(edCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString filtered = TBCodeFiltern(text);
        if (filtered != text) {
            // setText moves the cursor to the end, so the position is worked out beforehand:
            // typing "-" after "ab" gives cursor 3, one character is dropped, and the cursor
            // returns to 2.
            const int pos = edCode->cursorPosition() - int(text.size() - filtered.size());
            edCode->setText(filtered);
            edCode->setCursorPosition(qMax(0, pos));
        }
        check();
    });
    connect(edText, &QPlainTextEdit::textChanged, this, &TfrmTBEditEx::check);
    connect(cbTBWertung, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmTBEditEx::check);
    connect(btNeu, &QPushButton::clicked, this, &TfrmTBEditEx::Neu_);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Speichern())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmTBEditEx::captionNew() const
{
    return QStringLiteral("Neuen Textbaustein anlegen   [Bausteinsammlung Nr. ") +
           QString::number(gTextbausteine->ASammlungID) + QLatin1Char(']');
}

// Speichern repeats this condition. Code that sets edCode itself must call check afterwards,
// because only user edits of that field lead here.
void TfrmTBEditEx::check()
{
    btnOK->setEnabled(!edCode->text().isEmpty() && !edText->toPlainText().isEmpty());
}

void TfrmTBEditEx::insertVariable(const QString &text)
{
    // The read-only flag stops only the user's typing; insertPlainText would still change a
    // formatted module.
    if (edText->isReadOnly())
        return;
    edText->insertPlainText(text);
    edText->document()->setModified(true);
    edText->setFocus();
    check();
}

// Turns the open dialog into an entry for a new module, dropping the current code and text without
// asking. Collection number, Bereich and grade stay as starting values.
void TfrmTBEditEx::Neu_()
{
    // Without this, Speichern would save the new text under the id of the module shown before.
    FTBID = Neu;
    edCode->setReadOnly(false);
    edCode->clear();
    edText->setReadOnly(false);
    edText->clear();
    lbRich->hide();
    btVariablen->setEnabled(true);
    // Speichern starts from a copy of the work record, so a format left from the previous module
    // would be judged together with the new text.
    gTextbausteine->ABaustein.Format.clear();
    setWindowTitle(QStringLiteral("Neuen Textbaustein anlegen"));
    edCode->setFocus();
    check();
}

// aTBID is the module's id, or negative for a new one. The result is true only when the dialog was
// accepted and the work record then holds both a code and a text.
bool TfrmTBEditEx::Execute(int aTBID, bool OnlyTextChange)
{
    TZLTextbausteine &tb = *gTextbausteine;
    TZLTextbaustein &rec = tb.ABaustein;
    FTBID = aTBID;
    setWindowTitle(aTBID < 0 ? captionNew()
                             : QStringLiteral("Textbaustein ") + QString::number(aTBID) +
                                   QStringLiteral(" ändern   [Bausteinsammlung Nr. ") +
                                   QString::number(tb.ASammlungID) + QLatin1Char(']'));
    lbGruppe->setText(tb.Gruppenbezeichnung);
    // With OnlyTextChange the group and grade are hidden but still filled below, because Speichern
    // reads them in either case.
    edCode->setReadOnly(OnlyTextChange);
    cbBereich->setVisible(!OnlyTextChange);
    cbTBWertung->setVisible(!OnlyTextChange);
    lbGruppe->setVisible(!OnlyTextChange);
    const int size = TBEditFontSize(RememberedFontSize());
    eFontSize->setValue(size);
    // Set here as well, because setValue sends no signal when the spin box already shows this
    // size.
    QFont f = edText->font();
    f.setPointSize(size);
    edText->setFont(f);
    edSammlungID->setText(QString::number(rec.SammlungID));
    // Works on a copy, so the store's list stays unchanged. The collection's own entries come
    // first, and a fixed one is added only if absent.
    QStringList bereiche = tb.Bereiche;
    for (const char *b : kFesteBereiche)
        if (!bereiche.contains(QLatin1String(b)))
            bereiche << QLatin1String(b);
    cbBereich->clear();
    cbBereich->addItems(bereiche);
    if (aTBID == NeuAusText)
        rec.Code.clear();
    // setText does not pass through the filter, so a stored code with other characters is shown
    // with them.
    edCode->setText(rec.Code);
    edText->setPlainText(rec.Text);
    // A formatted module would break when edited as its source text: it stays read-only here.
    const bool rich = IsRichTBText(rec.Text, rec.Format);
    edText->setReadOnly(rich);
    lbRich->setVisible(rich);
    btVariablen->setEnabled(!rich);
    // A new module takes group and grade from the store's current selection, an existing one from
    // its record. Grades outside the list are clamped: 12 shows as 9, -1 as 0.
    const QString bereich = aTBID < 0 ? tb.ABereich : rec.Bereich;
    cbTBWertung->setCurrentIndex(qBound(0, aTBID < 0 ? tb.AWertung : rec.Wertung, 9));
    const int i = cbBereich->findText(bereich);
    // With -1 this empties the edit line, so an unlisted value must be written after it, not
    // before.
    cbBereich->setCurrentIndex(i);
    if (i < 0)
        cbBereich->setEditText(bereich);
    edText->setFocus();
    check();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    RememberedFontSize() = eFontSize->value();
    // rec refers to the store's work record, so this looks at what Speichern left there, not at
    // the values loaded above.
    return ok && !rec.Code.isEmpty() && !rec.Text.isEmpty();
}

// Returns true only after a successful save; each refusal keeps the typed text in the fields.
bool TfrmTBEditEx::Speichern()
{
    TZLTextbausteine &tb = *gTextbausteine;
    // A copy, so leaving early does not touch the work record. Members without a field here keep
    // their loaded values.
    TZLTextbaustein rec = tb.ABaustein;
    bool ok = false;
    const int sammlung = edSammlungID->text().trimmed().toInt(&ok);
    // Input that is not a positive number falls back to collection 1: "7" gives 7, while "abc",
    // "0" and "-3" give 1.
    rec.SammlungID = ok && sammlung > 0 ? sammlung : 1;
    rec.Code = edCode->text();
    rec.Text = edText->toPlainText();
    rec.Bereich = cbBereich->currentText();
    rec.Wertung = qMax(0, cbTBWertung->currentIndex());
    // A module already recognised as formatted keeps its format. Otherwise the text decides: the
    // RTF marker sets "RTF", anything else clears the format.
    if (!IsRichTBText(rec.Text, rec.Format))
        rec.Format = rec.Text.contains(QLatin1String("{\\rtf1")) ? QStringLiteral("RTF") : QString();
    if (rec.Text.isEmpty() || rec.Code.isEmpty())
        return false;
    try {
        // Another module of the collection with this code (in any letter case) is never overwritten unasked.
        const int other = tb.GetBausteinIDFromCode(rec.Code, rec.SammlungID);
        // Finding the module's own id is no clash: editing 12 and finding 12 goes on. Editing 12
        // and finding 30 is refused, while a new module that finds 30 leads to the question below.
        if (other >= 0 && other != FTBID) {
            if (FTBID >= 0) {
                ShowMessageDialog(this, QString::fromUtf8("Kürzel bereits vergeben"),
                                  QString::fromUtf8("Das Kürzel <b>\"") + MsgText(rec.Code) +
                                      QString::fromUtf8("\"</b> gehört in der Bausteinsammlung Nr. ") +
                                      QString::number(rec.SammlungID) +
                                      QString::fromUtf8(" schon zu einem anderen Textbaustein.<br><br>Bitte wählen Sie ein anderes Kürzel."),
                                  QStringLiteral("W"));
                return false;
            }
            if (ShowQuestionDialog(this, QStringLiteral("Textbaustein ersetzen"),
                                   QString::fromUtf8("Ein Textbaustein mit dem Kürzel <b>\"") + MsgText(rec.Code) +
                                       QString::fromUtf8("\"</b> ist in der Bausteinsammlung Nr. ") +
                                       QString::number(rec.SammlungID) +
                                       QString::fromUtf8(" bereits vorhanden.<br><br>Soll sein Text durch den neuen Text ersetzt werden?"),
                                   QStringLiteral("Textbaustein ersetzen"), QStringLiteral("Abbrechen")) != 1)
                return false;
        }
        // ABausteinSaveID is given the id but no record, so the new record has to be in the store
        // before the call.
        tb.ABaustein = rec;
        TSatzErgebnis abgelehnt;
        if (tb.ABausteinSaveID(FTBID, &abgelehnt))
            return true;
        // After the reload, the next Speichern copies the freshly loaded record and lays the field
        // contents over it. Without a reason the method just returns false and shows nothing.
        if (!abgelehnt.Grund.isEmpty()) {
            // Said; the module as stored now is the base, the typing stays here to be saved again.
            SatzKonfliktMelden(this, abgelehnt);
            tb.ABausteinLoadID(FTBID);
        }
        return false;
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(e.message()), QStringLiteral("E"));
        return false;
    }
}

// Appends one sub-menu per group to menu. Each action keeps its own copy of einfuegen, so the
// caller may pass a temporary, but whatever that function captures must live as long as the menu.
void TextvariablenMenuFuellen(QMenu *menu, bool mitVorname1, const std::function<void(const QString &)> &einfuegen)
{
    struct Group {
        const char *title;
        std::vector<const char *> entries;  // "-" is a separator
    };
    const Group groups[] = {
        {"Schüler",
         {"<Schülername>", "<Schülervorname>", "<Schülervorname1>", "<Schülernames>", "<Schülervornames>",
          "<SchülerGeburtsjahr>", "<SchülerGeburtsdatum>", "<SchülerGeburtsort>", "<SchülerSchulform>",
          "<SchülerStufe>", "<SchülerNeueStufe>", "<SchülerKlasse>", "<SchülerEinschuljahr>", "<SchülerZugangdatum>",
          "<SchülerAbgangdatum>", "<SchülerAbgangjahr>", "<SchülerZugangjahr>", "<SchülerAbschluss>",
          "<SchülerAusbildungsberuf>", "-", "<Er/Sie>", "<Sein/Ihr>", "<Text-Junge/Text-Mädchen>"}},
        {"Schule",
         {"<Schuljahr>", "<Halbjahr>", "<DatumZeugniskonferenz>", "<DatumZeugnisausgabe>", "<Unterrichtsbeginn>",
          "<Elternsprechtag>", "-", "<Schulname1>", "<Schulname2>", "<Schulname3>", "<SchuleStrasse>", "<SchulePLZ>",
          "<SchuleOrt>", "<SchuleTelefon>", "<SchuleEMail>", "<SchuleInternet>"}},
        {"Datum", {"<Datum>", "<Jahr>", "<Monat>", "<Tag>"}},
    };
    for (const Group &g : groups) {
        QMenu *sub = menu->addMenu(QString::fromUtf8(g.title));
        for (const char *e : g.entries) {
            // Compares the characters, not the pointers. Only an entry that is exactly "-"
            // matches, so "<Text-Junge/Text-Mädchen>" stays a normal entry.
            if (QLatin1String(e) == QLatin1String("-")) {
                sub->addSeparator();
                continue;
            }
            const QString text = QString::fromUtf8(e);
            if (!mitVorname1 && text == QString::fromUtf8("<Schülervorname1>"))
                continue;
            // text is captured by value because it ends with the loop pass, long before the action
            // is triggered.
            sub->addAction(text, menu, [einfuegen, text] { einfuegen(text); });
        }
    }
}
