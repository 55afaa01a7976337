#pragma once
// The grade collection of a subject teacher: a start page for the teacher's
// code, then the pupils of a class and one subject at a time; the entry of the
// selected pupil (grade, remark, course, choice-subject name, assessment) is
// loaded, edited and stored, Enter stores and moves on.

#include <QDialog>
#include <functional>

#include "grades/ZLNotensammlung.h"
#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

struct TSchuelerAuswahlErweitert;

class TfrmNotensammlung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotensammlung(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmNotensammlung() override;

    // Shows the window modally; true when closed with "Schließen". A read-only
    // database is refused before the window opens.
    bool execute();
    // Opening without showing (tests): school year, subjects, start page.
    void Vorbereiten();
    // "Weiter": leaves the start page with the typed teacher code.
    void Weiter();

    int FillSchuelerListe(const QString &klasse, const TSchuelerAuswahlErweitert *k = nullptr);
    void FachWechsel();
    void LoadEintrag();
    // Stores the entry in work; true when it is stored or there was nothing to store.
    bool SaveEintrag();
    // Selects a pupil row (from 1) and loads his entry.
    void SelectRow(int row);
    // The closing steps; false when the user chose to stay (entry not stored).
    bool Schliessen();

    bool MDataChanged() const { return FDataChanged; }
    void SetMDataChanged(bool changed);
    int NID() const { return FNID; }
    int SID() const { return FSID; }
    QString FachKZ() const { return FFachKZ; }

    // Windows of later parts; their commands stay disabled while unset.
    struct Services {
        // One text for many pupils: subject code, class choice, sort index.
        std::function<void(QWidget *owner, const QString &fachKZ, const QString &klasse, int sort)> EintragAlleText;
        // Entries into report cards (no class given).
        std::function<void(QWidget *owner)> InZeugnisse;
        // List prints: which (0 single subject, 1 one pupil, 2 all pupils, 3 overall
        // list), school year number, half-year, subject, pupil, teacher code.
        std::function<void(QWidget *owner, int liste, int sj, int hj, const QString &fachKZ, int sid,
                           const QString &lehrer)>
            Drucken;
        // Data exchange, preset with the teacher code and the subject.
        std::function<void(QWidget *owner, const QString &lehrer, const QString &fachKZ)> Datenaustausch;
        // Import of subject teachers' grade-book files.
        std::function<void(QWidget *owner)> ZeugnisdatenImport;
    };
    static Services &services();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildUi();
    void fillFaecher();
    void klasseGewaehlt();
    void fachGewaehlt();
    void faecherBearbeiten();
    void hashWort();
    void textLoeschen();
    void textbausteine();
    void naechster();
    void spalte6();
    void loadSchuelerBild();
    void closeTBSelect();
    void textMenue(const QPoint &pos);

    db::Connection &FDB;
    QString FLehrerKZ;
    int FSJ = 0;
    int FHJ = 1;
    QString FFachKZ, FFachGruppe, FFachArt;
    int FFachID = -1; // the chosen subject's row: a rename elsewhere is followed by it
    int FSID = -1;
    int FNID = -1;
    TNotensammlungZeile FGeladen; // the entry as loaded (ID -1: none)
    bool FDataChanged = false;
    bool FLaden = false;

    QStackedWidget *pgc;
    QWidget *tbsStart, *tbsEingabe;
    QLabel *lbStartTitel, *pnTitel, *lbKlassenwort, *lbAnzahl, *pnName, *lbHinweis, *imSchuelerBild;
    QLineEdit *eLehrer, *eNote, *eAnmerkung;
    QComboBox *cbAuswahlKlasse, *cbSort, *cbFachauswahl, *eKurs, *eFachName;
    QPushButton *btWeiter, *btTools, *btSchuelerAuwahlErweitert, *btFach, *btSave, *btDeleteText, *btTextbau,
        *btEintragAlleText, *btPrint, *btDatenaustausch, *btHelpAkte, *btClose;
    QWidget *pnNoten, *pnFachName, *pnKurs, *pnNote;
    ui::StringGrid *sgSchueler;
    wp::Editor *eText;
    QMenu *pmnuTools, *pmnuPrint;
};
