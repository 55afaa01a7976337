#pragma once
// One assessment text, with text variables filled per pupil, into the
// grade-collection entries of one subject for the ticked pupils: after, before
// or instead of the text each pupil has.

#include "grades/ZLAnkreuzliste.h"

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmNotensammlungEintragAlleText : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotensammlungEintragAlleText(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window for a subject, a class choice and a sort order; true when
    // closed with "Schließen". A read-only database is refused first.
    bool Execute(const QString &aFachKZ, const QString &aKlasse, int ASort);
    // Opening without showing (tests).
    void Vorbereiten(const QString &aFachKZ, const QString &aKlasse, int ASort);

    enum class Modus { Nach, Vor, Ersetzen };
    struct Ergebnis {
        int Geschrieben = 0;
        int Fehler = 0;
        bool Abgebrochen = false;
    };
    // "Ausführen" in the chosen mode; a replacing run is confirmed first.
    Ergebnis btExecuteClick();
    int AnzahlAusgewaehlt() const;
    void AlleAnkreuzen(bool an);
    void SetModus(Modus m);

    // The text as it is written for every pupil: blanks and line breaks
    // around it removed, carriage returns dropped.
    static QString TextBereinigen(const QString &text);
    // The stored text and the new one joined by the mode (no blank next to an empty part).
    static QString TextVerbinden(const QString &alt, const QString &neu, Modus m);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillSchueler();
    void einfuegen(const QString &text);
    QMenu *variablenMenue();

    db::Connection &FDB;
    int FSJ = 0, FHJ = 1, FSort = 0;
    QString FFachKZ, FKlasse;
    bool FMStop = false;
    bool FLaeuft = false;
    QPlainTextEdit *eText;
    TAnkreuzBlock FAuswahl;
    QListWidget *clAuswahl;
    QLabel *lbTitel;
    QRadioButton *rbTextNach, *rbTextVor, *rbTextErsetzen;
    QPushButton *btTextbau, *btTextvariablen, *btExecute, *btClose;
    QProgressBar *pgBar;
};
