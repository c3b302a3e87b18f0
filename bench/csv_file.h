// The figures of a table as a CSV file, for a spreadsheet or gnuplot: a
// header line, then one row of numbers a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CsvFile {
public:
    // No file (and rows go nowhere) when directory is empty or cannot be written.
    CsvFile(const std::string& directory, const char* name, const std::vector<std::string>& header)
        : file_(directory.empty() ? nullptr : std::fopen((directory + "/" + name).c_str(), "w"))
    {
        for (size_t i = 0; file_ && i < header.size(); ++i)
            std::fprintf(file_, "%s%s", i ? "," : "", header[i].c_str());
        if (file_) std::fputc('\n', file_);
    }
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;
    ~CsvFile()
    {
        if (file_) std::fclose(file_);
    }

    void Row(double first, const std::vector<double>& rest)
    {
        if (!file_) return;
        std::fprintf(file_, "%.0f", first);
        for (double value : rest) std::fprintf(file_, ",%.4g", value);
        std::fputc('\n', file_);
    }

private:
    std::FILE* file_;
};
