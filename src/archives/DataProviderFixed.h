#pragma once
// Fixed-width archive lines: every field at its start for its width.
#include "archives/DataProviderTxt.h"

namespace vesk {

class DataProviderFixed : public DataProviderTxt {
public:
    using DataProviderTxt::DataProviderTxt;
    void WriteHeader() override;
    void ParseLine(const QString &text) override;
    QString BuildLine() override;
};

// The text brought to exactly width characters: blanks added or cut.
QString FitToWidth(const QString &text, int width);

} // namespace vesk
