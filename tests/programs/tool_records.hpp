// Record text of the tools' result files for the utility and covering-radius tests: the text
// of a code record, the records of a result file parsed back, the identity test of the
// systematic form. The brute-force oracle itself is support/brute_force.hpp.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "support/brute_force.hpp"

namespace morvane::test::oracle {

// The record text of a code: "?k n q comment" and one line of digits per row.
inline std::string RecordText(const Code& code, const std::string& comment) {
  std::string text = "?";
  text.append(std::to_string(code.rows.size())).append(" ").append(std::to_string(code.n)).append(" ");
  text.append(std::to_string(code.q)).append(" ").append(comment).append("\n");
  for (const Word& row : code.rows) {
    for (int e : row) text += static_cast<char>('0' + e);
    text += "\n";
  }
  return text;
}

// A record of a result file: the header "?k n q comment", k rows and the line after them.
struct Record {
  Code code;
  std::string comment;  // the header text after q, its first blank excluded
  std::string result;   // the line after the rows ("" when the file ends there)
};

// Every record of a result file, in order; lines that do not begin with '?' outside a record
// are passed over.
inline std::vector<Record> ParseRecords(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<Record> records;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '?') continue;
    Record r;
    int k = 0;
    std::size_t used = 0;
    std::istringstream header(lines[i].substr(1));
    header >> k >> r.code.n >> r.code.q;
    used = static_cast<std::size_t>(header.tellg());
    r.comment = used < lines[i].size() - 1 ? lines[i].substr(1 + used + 1) : "";
    for (int row = 0; row < k && i + 1 < lines.size(); ++row) {
      const std::string& digits = lines[++i];
      Word w(r.code.n, 0);
      for (int t = 0; t < r.code.n && t < static_cast<int>(digits.size()); ++t) w[t] = digits[t] - '0';
      r.code.rows.push_back(w);
    }
    if (i + 1 < lines.size()) r.result = lines[++i];
    records.push_back(r);
  }
  return records;
}

// True when the first k columns of the rows are the identity.
inline bool IdentityInFront(const Code& code) {
  for (std::size_t i = 0; i < code.rows.size(); ++i)
    for (std::size_t j = 0; j < code.rows.size(); ++j)
      if (code.rows[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

}  // namespace morvane::test::oracle
