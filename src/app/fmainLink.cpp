/*
 * Connects the main window to the global program state through the TMainDataLink interface, so the
 * window's code need not touch the data module, the settings or the school itself. Calls are
 * passed on to dmData, gProg, gSchule and the settings records, and values are read at each call,
 * not kept in the link. The text block collection is carried between UserSettings and
 * gTextbausteine on loading and saving. CreateProgramDataLink() hands the link out once the data
 * module exists.
 */
#include "app/fmain.h"

#include "app/fDBSelect.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/ZLTextbau.h"
#include "records/fSchuelerdaten.h"

namespace {

// The main window's view of the data module, the settings store and the school.
class TDataModuleLink : public TMainDataLink {
public:
    // The window takes null as "no school open", so the open flag decides, not whether the data
    // module has a connection object.
    db::Connection *connection() const override { return gProg->DBOpen ? dmData->Connection() : nullptr; }
    bool select() override { return dmData->DBSelect(); }
    bool openLast() override
    {
        // A file name already chosen wins; the last database is only the fallback.
        if (gProg->FAFileName.isEmpty())
            gProg->FAFileName = gProg->FDataBase;
        dmData->DBOpen(false);
        // Success is read from the flag after the attempt, not from the call.
        return gProg->DBOpen;
    }
    void close() override { dmData->DBClose(); }
    bool autoBackup() override { return dmData->DBAutoBackup(); }
    void forget() override
    {
        gProg->Password.clear();
        gProg->FAFileName.clear();
        gProg->FDataBase.clear();
        gProg->PWAdminTMP.clear();
        DBConnection.Kind = QStringLiteral("L");
    }
    bool loadUserSettings() override
    {
        SetProofDir();
        const bool ok = LoadProgSettings();
        // Must follow LoadProgSettings(), which supplies the collection's ID.
        if (gTextbausteine)
            gTextbausteine->ASammlungID = UserSettings.Textbausteinsammlung;
        // The data folder is known now: a swap of school files that a crash cut short
        // is settled before the school chooser looks for schools (an empty list would
        // install the sample school in the hidden school's place) or any school opens.
        dmData->RecoverInterruptedSwaps();
        return ok;
    }
    bool saveUserSettings() override
    {
        // The reverse of loading: the ID in use is copied back first, or the old one would be
        // saved.
        if (gTextbausteine)
            UserSettings.Textbausteinsammlung = gTextbausteine->ASammlungID;
        return SaveProgSettings();
    }
    School school() const override
    {
        School s;
        // Without a school the caller gets a School with its default values.
        if (!gSchule)
            return s;
        s.groupWord = gSchule->Gruppenbezeichnung;
        s.schulname1 = gSchule->schulname1;
        s.bundeslandName = BundeslandName(gSchule->bundesland);
        s.schuljahr = gSchule->Schuljahr;
        s.halbjahr = gSchule->Halbjahr;
        s.zeugnisausgabe = gSchule->DatZeugnisausgabe;
        return s;
    }
    void fillSwitches(TMainViewInput &in) const override
    {
        const TDatabaseSettings &d = DatabaseSettings;
        in.datenaustauschAus = d.DatenaustauschAUS;
        in.schulempfehlungAus = d.SchulempfehlungAUS;
        in.fehlzeitenVWAus = d.FehlzeitenVWAUS;
        in.formularBearbeitenAus = d.FormularBearbeitenAUS;
        in.notensammlungAus = d.NotensammlungAUS;
        in.schuelerRO = d.SchuelerRO;
    }
    QString sessionKind() const override { return SessionKind(); }
    QString serverAddress() const override { return DBConnection.Server; }
    QString serverDatabase() const override { return DBConnection.DataBase; }
    QString databaseFolder() const override { return dmData->GetDBDir(); }
    QString pupilIndex() const override { return dmData->IndexSchueler; }
    QString pupilOrderBy() const override { return dmData->SchuelerOrderBy; }
    QString indexSetting() const override { return UserSettings.IndexSchueler; }
    // Sets the sort order at once and notes the index name in UserSettings for the next save. An
    // empty name, or one for which the table gives no order, sorts by ID.
    void setPupilIndex(const QString &indexName) override
    {
        dmData->IndexSchueler = indexName;
        const db::TableDef *schueler = TableDefinition(QStringLiteral("Schueler"));
        const db::Connection *c = dmData->Connection();
        const QString order = schueler && !indexName.isEmpty() ? schueler->orderBy(indexName, c ? &c->dialect() : nullptr)
                                                               : QString();
        dmData->SchuelerOrderBy = order.isEmpty() ? QStringLiteral("ID") : order;
        UserSettings.IndexSchueler = indexName;
    }
};

} // namespace

// Returns null without a data module, because the link's methods use dmData unchecked. The caller
// owns the link.
std::unique_ptr<TMainDataLink> CreateProgramDataLink()
{
    if (!dmData)
        return nullptr;
    return std::make_unique<TDataModuleLink>();
}
