#pragma once
// Pupil groups (PGruppen) and their memberships (PGruppen_MB): the routines,
// the non-modal groups window into which pupils are dragged, and the entry
// points the main window and the pupil window call.

#include <QDialog>
#include <QPointer>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// MIME type of dragged pupils: their IDs as decimal text, one per line.
inline constexpr const char *kPupilMimeType = "application/x-klarventa-pupil-ids";

int GetGruppeID(db::Connection &c, const QString &Bezeichnung);
// Deletes the group with its memberships in one transaction, after the question.
bool GruppeLoeschen(db::Connection &c, int GID, QWidget *owner = nullptr);
// What became of adding a pupil to a group.
enum class TMitgliedAufnahme { Aufgenommen, SchonMitglied, GruppeFehlt, SchuelerFehlt, SchuelerGesperrt };
// Adds a membership, and only while it holds when it is written: the group and the
// pupil are still there (with sperreBeachten: the pupil is not locked) and he is not
// a member yet. Another machine may delete, lock or add meanwhile; on the server the
// group and the pupil are held while it is checked, so two machines adding the same
// pupil at once store one row. Throws db::Error.
TMitgliedAufnahme GruppeMitgliedAdd(db::Connection &c, int PID, int GID, bool sperreBeachten = false);
// German sentence for a refused addition; empty when he is a member now.
QString GruppeMitgliedGrund(TMitgliedAufnahme a);
// Removes a membership after the question.
bool GruppeMitgliedDelete(db::Connection &c, int PID, int GID, QWidget *owner = nullptr);
// Names of the pupil's groups, ordered by name.
QStringList GruppenListeSchueler(db::Connection &c, int PID);
void GruppenListeSchueler(db::Connection &c, int PID, QListWidget *list);
// Opens the groups window, or closes it when it is open.
void GruppenAnzeigen(QWidget *owner, db::Connection &c);
// The pick-a-group dialog; the chosen group ID, -1 when cancelled.
int GruppeAuswaehlen(QWidget *owner, db::Connection &c);

// The list prints of the groups (group -1: all groups) and the pupil's file card
// belong to the lists; set at start-up. Unset, their commands are disabled.
struct TGruppenDruck {
    std::function<void(int GID)> Gruppenliste;
    std::function<void(int PID)> Karteikarte;
};
TGruppenDruck &GruppenDruck();
void PrintGruppenliste(db::Connection &c, int GID, QWidget *owner = nullptr);

extern int AktiveGruppeID;

class TfrmGruppen : public QWidget {
    Q_OBJECT
public:
    TfrmGruppen(db::Connection &c, QWidget *owner = nullptr);
    ~TfrmGruppen() override;
    void Execute();
    void GruppenlisteLaden(const QString &name);
    void MitgliederLaden(int GID);
    void chooseGroup(int index);
    // Adds the pupils a drop carries; the number added.
    int dropPupils(const QList<int> &ids);
    void NeueGruppe();
    void GruppeAendern();
    void GruppeLoeschenAktiv();
    void MitgliedEntfernen();
    void Drucken();
    int currentPupilID() const;
    ui::StringGrid *grid() const { return sgMitglieder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void GruppeBearbeiten(int GID);
    db::Connection &FDB;
    QComboBox *cbGruppe;
    ui::StringGrid *sgMitglieder;
    QStackedWidget *FStack;
    QLabel *lbTitel;
    QLabel *lbHinweis;
    QLabel *lbAnzahl;
    QPushButton *btDrucken;
    QPushButton *btTools;
    QMenu *pmnuGrid;
};

extern QPointer<TfrmGruppen> frmGruppen;

class TfrmGruppe_Daten : public QDialog {
    Q_OBJECT
public:
    TfrmGruppe_Daten(db::Connection &c, QWidget *owner = nullptr);
    // Shows the dialog for a group (-1: a new one); the stored group's ID, -1 when cancelled.
    int Execute(int AGruppeID);
    void GruppeLaden();
    // Stores the group; false (message shown) when refused or failed.
    bool GruppeSpeichern();
    void setMDataChanged(bool changed);
    bool MDataChanged() const { return FDataChanged; }
    QString AktiveGruppeBZ;
    int GID() const { return FGID; }

private:
    db::Connection &FDB;
    int FGID = -1;
    QVariantMap FGeladen; // Bezeichnung and Bemerkung as read
    bool FLoading = false;
    bool FDataChanged = false;
    QLabel *lbTitel;
    QLineEdit *eBezeichnung;
    QComboBox *cbParent;
    QPlainTextEdit *eBemerkung;
    QPushButton *btSpeichern;
};

class TfrmGruppen_Auswahl : public QDialog {
    Q_OBJECT
public:
    TfrmGruppen_Auswahl(db::Connection &c, QWidget *owner = nullptr);
    int GruppenlisteLaden();
    int Execute();
    QListWidget *list() const { return lbxGruppen; }

private:
    db::Connection &FDB;
    QListWidget *lbxGruppen;
    QPushButton *btAuswaehlen;
};
