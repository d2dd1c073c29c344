/*
 * Appends JSON to one string as the calls come in. Values and keys pass through BeforeValue, which
 * decides on the comma from first_, a stack with one flag per open container, and after_key_.
 */
#include "json_writer.h"

#include <cstdio>

#include "base/string_util.h"

void JsonWriter::BeforeValue() {
  // A key has already placed the comma for its pair, so the value after it adds none.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::Open(char c) {
  BeforeValue();
  out_ += c;
  // Pushed after BeforeValue, which must still see the flag of the enclosing container.
  first_.push_back(true);
}

void JsonWriter::Close(char c) {
  out_ += c;
  // Needs a matching Open, as popping an empty stack is undefined.
  first_.pop_back();
}

void JsonWriter::Quote(std::string_view utf8) {
  out_ += '"';
  for (char ch : utf8) {
    // As a signed char, a UTF-8 byte above 0x7F could be negative and be taken for a control
    // character.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          snprintf(buf, sizeof(buf), "\\u%04x", c);
          out_ += buf;
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Quote(key);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::Key(std::u16string_view key) { Key(base::UTF16ToUTF8(key)); }

void JsonWriter::String(std::string_view value) {
  BeforeValue();
  // Valid UTF-8 only: invalid bytes become U+FFFD.
  Quote(base::UTF16ToUTF8(base::UTF8ToUTF16(value)));
}

void JsonWriter::String(std::u16string_view value) {
  BeforeValue();
  Quote(base::UTF16ToUTF8(value));
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}
