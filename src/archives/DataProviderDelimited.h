#pragma once
// Delimited archive lines: values split at every delimiter, no quoting.
#include "archives/DataProviderTxt.h"

namespace vesk {

class DataProviderDelimited : public DataProviderTxt {
public:
    using DataProviderTxt::DataProviderTxt;
    void WriteHeader() override;
    void ParseLine(const QString &text) override;
    QString BuildLine() override;
};

} // namespace vesk
