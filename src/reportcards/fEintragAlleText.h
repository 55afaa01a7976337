#pragma once
// " Eintrag Alle": one text into one merge field or remark bookmark of the
// ticked report cards of the current half-year, after, before or in place of
// what each card holds there, with text variables filled per pupil.

#include "reportcards/ZLZeugnisStapel.h"

#include "platform/ui/WidgetsFwd.h"

enum class TEintragArt { Nach, Vor, Ersetzen };

// The field name as used: a plain data name gets "@zeugnis"; names with "@",
// "#" or ".", and remark bookmarks ("A_..."), are used as typed.
QString EintragFeldname(const QString &eingabe);
// The memo's text: outer blanks trimmed, carriage returns removed.
QString EintragText(const QString &memo);
// The new content from the current one; a blank joins them even when the current one is empty.
QString EintragKombinieren(const QString &aktuell, const QString &neu, TEintragArt art);
// Makes the entry in one document; the text's variables are filled for gSchueler.
void EintragSetzen(wp::Document &doc, const QString &feldname, const QString &text, TEintragArt art);

class TfrmEintragAlleText : public TfrmZeugnisStapel {
    Q_OBJECT
public:
    explicit TfrmEintragAlleText(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window for the current half-year and class choice; with
    // aListStandardfaecher the standard subjects join the field list. False on
    // a read-only database (said) and when not closed with "Schliessen".
    bool Execute(const QString &aKlasse, bool aListStandardfaecher);
    void Vorbereiten(const QString &aKlasse, bool aListStandardfaecher);
    // The report-card window adds its own field names and "A_" bookmarks.
    void FeldnamenHinzufuegen(const QStringList &namen);
    void SetFeldname(const QString &name);
    // " Ausführen": asks, then writes the text into every ticked card.
    QList<TStapelErgebnis> btAusfuehrenClick();

    QString FDataField;
    QString FDataText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *cbFeldname;
    QPlainTextEdit *eText;
    QRadioButton *rbTextNach, *rbTextVor, *rbTextErsetzen;
};
