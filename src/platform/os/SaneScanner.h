#pragma once
// The scanners of the system through the SANE library (the folder of its
// configuration can be set with SANE_CONFIG_DIR, as for every SANE program).

#include "platform/os/Scanner.h"

namespace os {

class SaneScanner : public Scanner {
public:
    SaneScanner();
    ~SaneScanner() override;
    SaneScanner(const SaneScanner &) = delete;
    SaneScanner &operator=(const SaneScanner &) = delete;

    QStringList sources() override;
    bool selectSource(int index, QString *error) override;
    int selectedSource() const override { return m_selected; }
    bool readValues(ScannerValues &values, QString *error) override;
    QImage acquire(const ScanSettings &settings, const Progress &progress, QString *error) override;

private:
    void close();
    bool m_initialised = false;
    bool m_listed = false;
    QStringList m_names;    // device names of the library ("backend:device")
    QStringList m_titles;   // what the user sees
    int m_selected = -1;
    void *m_handle = nullptr;
};

}  // namespace os
