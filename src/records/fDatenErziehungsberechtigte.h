#pragma once
// The guardians of a pupil (columns EB1... and EB2... of Schueler).

#include <QDialog>
#include <QSqlRecord>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDatenErziehungsberechtigte : public QDialog {
    Q_OBJECT
public:
    TfrmDatenErziehungsberechtigte(db::Connection &c, QWidget *parent = nullptr);
    // Shows the guardians of pupil `sid`; `locked` (or a read-only database, the
    // pupil's lock, the switch SchuelerRO) makes them read-only. True when closed
    // with "Schließen".
    bool execute(int sid, bool locked = false);

    void LoadData();
    void RefreshView();
    // Stores the changed values; false (message shown, window stays) when it failed.
    bool SaveData();
    // Before the window is left: true when it may be (nothing to save, saved, or
    // "Nicht speichern"); false when the save was refused and the typing stays.
    bool AskSave();
    void DatenKindUebernehmen();
    bool MDataChanged() const { return FDataChanged; }
    void setMDataChanged(bool changed);
    bool readOnly() const { return FReadOnly; }

    // The label of a guardian kind code (case ignored): "V" Vater ... "Sonstige".
    static QString ArtText(const QString &code);

protected:
    void done(int r) override;

private:
    QLineEdit *edit(int n, const char *field, const char *column, QWidget *parent);
    db::Connection &FDB;
    int FSID = -1;
    bool FReadOnly = false;
    bool FLoading = false;
    bool FDataChanged = false;
    bool FClosing = false;
    QSqlRecord FRecord;
    QList<QPair<QWidget *, QString>> FFields; // control, column (stored ones)
    QWidget *pnTop;
    QWidget *pnDaten;
    QLabel *lbHeader;
    QLabel *lbArt[2];
    QComboBox *cbAnrede[2];
    QComboBox *cbKategorie[2];
    QPushButton *btKind;
};
