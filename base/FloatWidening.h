#pragma once

namespace corvane {

// A float as the double its shortest decimal text names: 0.1f as 0.1, not
// as the double nearest the float (0.10000000149011612), so that JSON and
// other text show what the meter said.
double WidenAsWritten(float value);

}  // namespace corvane
