#pragma once
// The pupil data window: one pupil of table Schueler at a time, its master data
// on three pages, its absences, documents and report cards, groups and photo.

#include <QDate>
#include <QDialog>
#include <QImage>
#include <QSqlRecord>
#include <QVariantMap>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// The statements of the window's lists of one pupil: report cards (value :SID),
// absences of a date range (:SID, :ADatum, :EDatum) and documents (:PID).
QString SchuelerZeugnisseSql();
QString SchuelerFehlzeitenSql();
QString SchuelerDokumenteSql();

class TfrmSchuelerdaten : public QDialog {
    Q_OBJECT
public:
    enum Page { Hauptdaten, Zusatzdaten, Unterricht, Fehlzeiten, Dokumente, Zeugnisse };

    TfrmSchuelerdaten(db::Connection &c, QWidget *parent = nullptr);

    // Entry point of the main window: the window on pupil `pid` (-1: a new pupil),
    // walking the pupil IDs of the main window's list, opened on `page`.
    // True when a save of master data ran.
    static bool Execute(int pid, const QList<int> &ids, bool editable, Page page = Hauptdaten,
                        QWidget *parent = nullptr);
    bool execute(int pid, const QList<int> &ids, bool editable, Page page = Hauptdaten);
    // Opening without showing: the pupil loaded, the choice lists filled.
    void Open(int pid, const QList<int> &ids, bool editable);

    // Seams to windows of other parts; their commands stay disabled while unset.
    struct Services {
        std::function<void(QWidget *owner, int zid)> ZeugnisAnzeigen;
        std::function<bool(QWidget *owner, const QString &klasse)> ZeugnisseAnlegen;
        // The period the absence list shows goes along.
        std::function<bool(QWidget *owner, int pid, const QDate &von, const QDate &bis)> FehlzeitNeu;
        std::function<void(QWidget *owner, int pid, int docId, const QString &typ)> DokumentOeffnen;
        std::function<bool(QWidget *owner, int pid)> DokumentNeu;
        std::function<bool(QWidget *owner, int pid, const QString &file)> DokumentDatei;
        std::function<bool(QWidget *owner, int pid, const QString &title)> DokumentScannen;
        std::function<bool(QWidget *owner, int pid)> BriefBericht;
        std::function<void(QWidget *owner, int pid)> PrintAkteneintraege;
        std::function<void(QWidget *owner, int pid)> PrintZeugnisliste;
        std::function<void(QWidget *owner, int pid)> PDFAlleZeugnisse;
        std::function<void(QWidget *owner, int pid, const QDate &from, const QDate &to)> PrintFehlzeiten;
        std::function<bool(QWidget *owner, int docId)> DokumentLoeschen;
        // The document's properties window; true when something changed.
        std::function<bool(QWidget *owner, int docId, const QString &pupilName)> DokumentEigenschaften;
        // The temporary copy a document was opened from ("" when it has none), and taking a
        // changed copy back into the database.
        std::function<QString(int docId)> DokumentKopie;
        std::function<bool(QWidget *owner, int docId)> DokumentAktualisieren;
        std::function<void(QWidget *owner, int docId)> DokumentSpeichernUnter;
        std::function<void(QWidget *owner, int pid)> PrintKarteikarte;
        std::function<bool(QWidget *owner, int pid)> Schulempfehlung;
        // The data module's check of a pupil row before it is written (grade level from
        // the class, cleared placeholders); without it the row is written as typed.
        std::function<void(QVariantMap &row)> Datencheck;
    };
    static Services &services();

    // Operations (tests drive these).
    void LoadData();
    bool SaveData();
    void NewSchueler();
    bool DeleteSchueler();
    void Cancel();
    void Prior();
    void Next();
    // Before the window leaves the pupil: true when it may (nothing to save, saved,
    // or "Nicht speichern"); false when the save was refused and the typing stays.
    bool AskSave();
    void RefreshView();
    void ShowZeugnisse();
    void ShowFehlzeiten();
    void ShowDokumente();
    bool ZeugnisLoeschen(int row);
    bool FehlzeitLoeschen(int row);
    QString ClipboardAddress() const;
    void CopyAddress();
    // Photo: from a file, a dropped file (both read with a size limit) and a camera picture.
    bool BildAusDatei(const QString &fileName);
    bool BildEinfuegen(const QImage &picture);
    bool BildLoeschen();
    bool BildSpeichernUnter();
    void DropFile(const QString &fileName);
    void Guardians();
    // "Daten in Zeugnis übernehmen": the master data into the current report card.
    bool DatenInZeugnis();

    int PID() const { return FPID; }
    bool MDataChanged() const { return FDataChanged; }
    void setMDataChanged(bool changed);
    bool MReadOnly() const { return FReadOnly; }
    bool locked() const { return FLocked; }
    bool dataBaseChanged() const { return FDataBaseChanged; }
    const QImage &bild() const { return FBild; }
    QTabWidget *pages() const { return pcSeiten; }
    void setRange(const QDate &from, const QDate &to);

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // A button that opens a menu of commands; each command is enabled while its service is set.
    QPushButton *menuButton(QWidget *parent, const char *name,
                            const QList<QPair<QString, std::function<void()>>> &items,
                            const QList<bool> &available);
    enum class Kind { Text, Upper, Number, Date, Memo, Bool, ShowOnly };
    struct Binding {
        QWidget *control;
        QString column;
        Kind kind;
    };
    QLineEdit *edit(const char *name, Kind kind, const QString &column, QWidget *parent);
    QComboBox *combo(const char *name, const QString &column, QWidget *parent, bool editable = true);
    QCheckBox *check(const char *name, const QString &text, const QString &column, Kind kind,
                     QWidget *parent);
    QToolButton *picker(const char *name, const QString &hint, const QString &kategorie, QLineEdit *field,
                        QWidget *parent);
    void buildHauptdaten(QWidget *page);
    void buildZusatzdaten(QWidget *page);
    void buildUnterricht(QWidget *page);
    void buildListen();
    void fillChoiceLists();
    void fillControls();
    void clearControls();
    void setNewDefaults(); // sex, nationality and school form of a new pupil
    void setEditColors();
    void controlChanged(QWidget *w);
    void showBild();
    void loadGruppen();
    QString text(const char *column) const;
    bool valuesFromControls(QVariantMap &p);
    // After a refused save: the record as stored now, with the typed changes shown again.
    void reloadKeeping(const QVariantMap &getippt);
    bool checkDuplicate(const QVariantMap &p);
    // ID of the document in the grid's current row; -1 for none.
    int currentDokument() const;
    void openDokument();
    void dokumentDatei(const QString &file);

    db::Connection &FDB;
    int FPID = -1;
    int FVorherPID = -1; // the pupil shown before "Neu"
    QList<int> FIDs;
    bool FReadOnly = true;
    bool FLoading = false;
    bool FDataChanged = false;
    bool FDataBaseChanged = false;
    bool FLocked = false;
    QSqlRecord FRecord;
    QVariantMap FGeladen; // the fields' values right after loading, to find what the user changed
    QImage FBild;
    QDate FVon, FBis;
    QList<Binding> FBindings;
    QList<QWidget *> FLockable;

    QTabWidget *pcSeiten;
    QWidget *pnTop;
    QLabel *lbName, *lbSNR, *lbAlter, *lbInfo, *imgLock, *lbKopiert;
    QPushButton *btSuchen, *btPrior, *btNext, *btNeu, *btLoeschen, *btSpeichern, *btAbbrechen, *btSchliessen;
    QPushButton *btEBDaten, *btClipBoard, *btKarteikarte, *btSchulempfehlung, *btDatenZeugnis;
    QLineEdit *eSNR, *eName, *eVorname, *eGeburtsdatum, *eStaat1, *eStaat2, *eStrasse, *eHausNr, *ePLZ, *eOrt;
    QLineEdit *eEB1Name, *eEB2Name, *eAusbildungsberuf;
    QComboBox *cbGeschlecht, *cbSchulform, *cbStufe, *cbKlasse, *cbKonfession, *cbKlassenlehrer, *cbBetreuer;
    QComboBox *cbGruppe, *cbAbgangNach, *cbAbschluss, *cbReligionsunterricht, *cbProfil;
    QList<QComboBox *> FKursBoxen;
    QLabel *lbGruppe, *lbGruppenliste, *lbReligion, *lbAusbildungsberuf, *lbSchulbesuchsjahr, *lbHauptdatenInfozeile,
        *lbSchulempfehlung;
    QLabel *Bild;
    QMenu *pmnuBild;
    QListWidget *lbxGruppenliste;
    QToolButton *btGruppen;
    ui::StringGrid *sgZeugnisse, *sgFehlzeiten, *sgDokumente;
    QLineEdit *eVon, *eBis;
    QLabel *lbFTGSumme, *lbFSTSumme, *lbVSPSumme, *lbZeugnisID, *lbDocID;
    QPushButton *btZeugnisAnzeigen, *btZeugnisInsert, *btZeugnisDelete, *btFehltage, *btFehlzeitDelete;
    QPushButton *btDokAnzeigen, *btDokNeu, *btDokDelete, *btDokPrint, *btFehlzeitPrint, *btZeugnisPrint;
    QMenu *pmnuDokumente;
    QString FDateiOrdner; // start folder of the next " Datei"
};
