/*
 * Writes one text into one chosen field of many report cards. btAusfuehrenClick fixes field name,
 * text and mode once and passes Lauf, inherited from the base window, a callback that edits one
 * card's document. That callback loads the card's pupil before it calls EintragSetzen, because
 * text variables are filled from shared pupil state and not from an argument. The free functions
 * do the naming, trimming and joining without the window. Execute shows the window after
 * Vorbereiten has filled it.
 */
#include "reportcards/fEintragAlleText.h"

#include "reportcards/ZLTextbau.h"
#include "reportcards/fTBEditEx.h"

#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

// "Konferenzdatum" becomes "Konferenzdatum@zeugnis", while "A_SP" and "zeugnis.Klasse" come back
// unchanged. The blanks go first, so " A_SP" is still recognised as a bookmark name; the prefix
// test is case-sensitive.
QString EintragFeldname(const QString &eingabe)
{
    const QString name = eingabe.trimmed();
    // "zeugnis.Klasse" is the older spelling of a scoped name.
    if (name.contains(QLatin1Char('@')) || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('.')) ||
        name.startsWith(QLatin1String("A_")))
        return name;
    return name + QStringLiteral("@zeugnis");
}

QString EintragText(const QString &memo)
{
    return memo.trimmed().remove(QLatin1Char('\r'));
}

// With "alt" in the card and "neu" as the text, Nach gives "alt neu", Vor gives "neu alt" and
// Ersetzen gives "neu".
QString EintragKombinieren(const QString &aktuell, const QString &neu, TEintragArt art)
{
    switch (art) {
    case TEintragArt::Nach: return aktuell + QLatin1Char(' ') + neu;
    case TEintragArt::Vor: return neu + QLatin1Char(' ') + aktuell;
    case TEintragArt::Ersetzen: break;
    }
    return neu;
}

// Reads the current content, fills the variables of the new text, joins the two and writes the
// result back. The current content does not pass through TrimTBString, so just the new text is
// expanded.
void EintragSetzen(wp::Document &doc, const QString &feldname, const QString &text, TEintragArt art)
{
    const bool bemerkung = feldname.startsWith(QLatin1String("A_"));
    // A remark is read from its bookmark, another name from its merge field, where a missing value
    // counts as empty.
    const QString aktuell = bemerkung ? BookmarkGetText(doc, feldname, false) : wp::fieldText(doc, feldname).value_or(QString());
    const QString neu = gTextbausteine ? gTextbausteine->TrimTBString(text) : text;
    const QString ergebnis = EintragKombinieren(aktuell, neu, art);
    FieldSetText(doc, feldname, ergebnis);
    // The bookmark gets the same result as the field. It is what the next run reads, so without
    // this step Nach and Vor would join to outdated content.
    if (bemerkung)
        BookmarkSetText(doc, feldname, ergebnis, false);
}

TfrmEintragAlleText::TfrmEintragAlleText(db::Connection &c, QWidget *parent)
    : TfrmZeugnisStapel(c, QStringLiteral(" Ausf\u00FChren"), parent)
{
    setObjectName(QStringLiteral("frmEintragAlleText"));
    auto *v = new QVBoxLayout(werkzeug());
    v->addWidget(new QLabel(QStringLiteral("Datenfeld"), werkzeug()));
    cbFeldname = new QComboBox(werkzeug());
    cbFeldname->setObjectName(QStringLiteral("cbFeldname"));
    cbFeldname->setEditable(true);
    cbFeldname->addItems({QStringLiteral("Ausstellungsort"), QStringLiteral("Ausstellungsdatum"), QStringLiteral("Konferenzdatum"),
                          QStringLiteral("UnterschriftSL"), QStringLiteral("UnterschriftKL"), QStringLiteral("Unterrichtsbeginn"),
                          QStringLiteral("Elternsprechtag"), QStringLiteral("Versetzungsvermerk")});
    v->addWidget(cbFeldname);
    auto *textZeile = new QHBoxLayout;
    textZeile->addWidget(new QLabel(QStringLiteral("Text"), werkzeug()), 1);
    auto *btTextbaustein = new QPushButton(QIcon::fromTheme(QStringLiteral("insert-text")), QString(), werkzeug());
    btTextbaustein->setObjectName(QStringLiteral("btTextbaustein"));
    btTextbaustein->setToolTip(QStringLiteral("Textbaustein einf\u00FCgen (F11)"));
    btTextbaustein->setEnabled(gTextbausteine != nullptr);
    auto *btVariablen = new QPushButton(QStringLiteral("Textvariable einf\u00FCgen"), werkzeug());
    btVariablen->setObjectName(QStringLiteral("btVariablen"));
    auto *pmnuVariablen = new QMenu(this);
    pmnuVariablen->setObjectName(QStringLiteral("pmnuVariablen"));
    // The lambda captures this rather than eText, because the editor is created further down; the
    // pointer is read when the callback runs.
    TextvariablenMenuFuellen(pmnuVariablen, false, [this](const QString &t) { eText->insertPlainText(t); });
    btVariablen->setMenu(pmnuVariablen);
    textZeile->addWidget(btTextbaustein);
    textZeile->addWidget(btVariablen);
    v->addLayout(textZeile);
    eText = new QPlainTextEdit(werkzeug());
    eText->setObjectName(QStringLiteral("eText"));
    eText->installEventFilter(this);
    v->addWidget(eText, 1);
    rbTextNach = new QRadioButton(QStringLiteral(" Nach dem vorhandenen Eintrag anf\u00FCgen"), werkzeug());
    rbTextNach->setObjectName(QStringLiteral("rbTextNach"));
    rbTextVor = new QRadioButton(QStringLiteral(" Vor dem vorhandenen Eintrag einf\u00FCgen"), werkzeug());
    rbTextVor->setObjectName(QStringLiteral("rbTextVor"));
    rbTextErsetzen = new QRadioButton(QStringLiteral(" Vorhandenen Eintrag ersetzen"), werkzeug());
    rbTextErsetzen->setObjectName(QStringLiteral("rbTextErsetzen"));
    rbTextErsetzen->setChecked(true);
    for (QRadioButton *r : {rbTextNach, rbTextVor, rbTextErsetzen})
        v->addWidget(r);
    // As auto-default buttons they could be triggered by Enter, for example while the field name
    // is being typed.
    for (QPushButton *b : {btTextbaustein, btVariablen})
        b->setAutoDefault(false);

    connect(btTextbaustein, &QPushButton::clicked, this, [this] {
        if (gTextbausteine)
            eText->insertPlainText(gTextbausteine->GetTBTextFromTable(false));
    });
    connect(btAusfuehren, &QPushButton::clicked, this, [this] { btAusfuehrenClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // Takes away a connection to reject, so that one click does not run both slots. The button has
    // to end in Accepted, since Execute derives its return value from that.
    disconnect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Text in alle Zeugnisse eintragen"),
            QStringLiteral("Bei allen angekreuzten Zeugnissen wird im ausgew\u00E4hlten Datenfeld der angegebene Text eingetragen.<br><br>"
                           "Durch Klick auf Textbaustein- oder Werkzeugsymbol, k\u00F6nnen Sie auch hier Textbausteine und Textvariable "
                           "verwenden.<br><br><B>[x] Nach vorhandenem Eintrag anf\u00FCgen</b><br><br>Falls im Zeugnis bereits Text in "
                           "dem ausgew\u00E4hlten Datenfeld eingetragen ist, wird der neue Text an diesen angeh\u00E4ngt.<br><br><B>[x] Vor "
                           "vorhandenem Eintrag einf\u00FCgen</b><br><br>Falls im Zeugnis bereits Text in dem ausgew\u00E4hlten Datenfeld "
                           "eingetragen ist, wird der neue Text vor diesem in das Textfeld eingef\u00FCgt.<br><br><B>[x] Vorhandenen "
                           "Eintrag ersetzen</b><br><br>Der vorhandene Eintrag wird gel\u00F6scht und durch den neuen Text ersetzt."),
            QStringLiteral("I"));
    });
}

// F11 inserts the same text as the button, F12 the result of GetTBString. Returning true keeps the
// key from the editor; without gTextbausteine both keys go on to the base class.
bool TfrmEintragAlleText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eText && event->type() == QEvent::KeyPress && gTextbausteine) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F11) {
            eText->insertPlainText(gTextbausteine->GetTBTextFromTable(false));
            return true;
        }
        if (key == Qt::Key_F12) {
            eText->insertPlainText(gTextbausteine->GetTBString(false));
            return true;
        }
    }
    return TfrmZeugnisStapel::eventFilter(watched, event);
}

// Fills the window without showing it. Without gSchule the school year is empty and the half-year
// is 1; both have to be set before the title is put together.
void TfrmEintragAlleText::Vorbereiten(const QString &aKlasse, bool aListStandardfaecher)
{
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    FHalbjahr = gSchule ? gSchule->Halbjahr : 1;
    if (aListStandardfaecher)
        FeldnamenHinzufuegen({QStringLiteral("Text_Bemerkungen"), QStringLiteral("Text_Beurteilung"), QStringLiteral("Text_Interessen"),
                              QStringLiteral("Text_Arbeitsverhalten"), QStringLiteral("Text_Sozialverhalten"), QStringLiteral("Text_BOM"),
                              QStringLiteral("Text_AG"), QStringLiteral("Note_TG"), QStringLiteral("Note_WE"), QStringLiteral("Note_EN"),
                              QStringLiteral("Fach_FS1"), QStringLiteral("Note_FS1"), QStringLiteral("Fach_RE"), QStringLiteral("A_SP"),
                              QStringLiteral("A_SW"), QStringLiteral("A_KU"), QStringLiteral("A_MU"), QStringLiteral("A_WE"),
                              QStringLiteral("A_RE")});
    lbTitel->setText(QStringLiteral("Eintrag in alle Zeugnisse ") + FSchuljahr + QStringLiteral("   ") + QString::number(FHalbjahr) +
                     QStringLiteral(". Halbjahr") + QStringLiteral("     ") +
                     (gSchule ? gSchule->Gruppenbezeichnung : QStringLiteral("Klasse")) + QLatin1Char(' ') + aKlasse);
    ListeFuellen(aKlasse, false);
    cbFeldname->setFocus();
}

// Names already listed are skipped, so repeated calls add no duplicates; the comparison is exact
// and case-sensitive. The edit line's text is put back at the end, so a longer list does not
// change what was typed.
void TfrmEintragAlleText::FeldnamenHinzufuegen(const QStringList &namen)
{
    const QString text = cbFeldname->currentText();
    for (const QString &n : namen)
        if (cbFeldname->findText(n) < 0)
            cbFeldname->addItem(n);
    cbFeldname->setCurrentText(text);
}

void TfrmEintragAlleText::SetFeldname(const QString &name)
{
    cbFeldname->setCurrentText(name);
}

// True tells just that the window was closed with its close button. A run may have happened
// several times or not at all before that.
bool TfrmEintragAlleText::Execute(const QString &aKlasse, bool aListStandardfaecher)
{
    // Nothing may change while the database is read-only, whoever opens the window.
    if (gProg && gProg->ReadOnly) {
        gProg->CheckReadOnly(true);
        return false;
    }
    Vorbereiten(aKlasse, aListStandardfaecher);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Returns the results of Lauf, or an empty list when the database is read-only or the question is
// declined. The read-only check is repeated because this public method can be reached without
// Execute.
QList<TStapelErgebnis> TfrmEintragAlleText::btAusfuehrenClick()
{
    if (gProg && gProg->ReadOnly) {
        gProg->CheckReadOnly(true);
        return {};
    }
    if (ShowQuestionDialog(this, QStringLiteral("Zeugnisse \u00E4ndern"),
                           QStringLiteral("<b>M\u00F6chten Sie den Eintrag bei allen ausgew\u00E4hlten Zeugnissen einf\u00FCgen.</b>"),
                           QStringLiteral("\u00C4nderungen ausf\u00FChren"), QStringLiteral("Abbrechen")) != 1)
        return {};
    FDataField = EintragFeldname(cbFeldname->currentText());
    FDataText = EintragText(eText->toPlainText());
    const TEintragArt art = rbTextNach->isChecked() ? TEintragArt::Nach
                            : rbTextVor->isChecked() ? TEintragArt::Vor
                                                     : TEintragArt::Ersetzen;
    const QString feld = FDataField, text = FDataText;
    // The callback captures by reference, so it must not be kept beyond this call. LoadSchueler
    // stands left of the && so that it runs for each card, even when the text has no variables. If
    // it fails, a text such as "Hannover" is still entered, while one with "<" throws, because its
    // variables could not be filled for this pupil.
    const QList<TStapelErgebnis> erg = Lauf([&](db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc, db::Params &) {
        // Text variables refer to this card's pupil.
        if (!LoadSchueler(zeile.SchuelerID, c) && text.contains(QLatin1Char('<')))
            throw std::runtime_error("Der Sch\u00FCler des Zeugnisses wurde nicht gefunden");
        EintragSetzen(doc, feld, text, art);
    });
    Zusammenfassen(erg, QStringLiteral("Zeugnisse wurden ge\u00E4ndert"),
                   QStringLiteral("Der ausgew\u00E4hlte Text wurden in die Zeugnisformulare eingetragen."));
    return erg;
}
