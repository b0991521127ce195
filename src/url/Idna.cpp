/*
 * Turns a domain into its ASCII form. Input that is all ASCII and has no "xn--" label is only
 * lower-cased; any other input goes through one lazily opened ICU UTS #46 object, growing its
 * output buffer once if ICU reports overflow. Both routes end in checkAsciiDomain, which rejects
 * an empty result or any forbidden domain code point. domainToAsciiThroughIcu skips the short cut
 * so that tests can compare the two routes, and the forbidden host and domain predicates are
 * defined here too.
 */
#include "url/Idna.h"

#include <unicode/uidna.h>

#include <memory>

#include "url/IdnaTesting.h"

namespace lockvale::url::detail {

namespace {

// Deleter that lets unique_ptr release the ICU object with uidna_close.
struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One shared UTS #46 instance: ICU's IDNA objects are immutable once
// opened, so concurrent use is safe.
const UIDNA* uts46() {
  // A function-local static is initialised once, and its initialisation is thread-safe. If opening
  // fails it keeps a null pointer, and every later call then reports IDNA as unavailable without
  // trying to open it again.
  static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// ICU always reports hyphen placement and DNS length problems. The URL
// Standard runs UTS #46 with CheckHyphens and VerifyDnsLength off, so
// these do not make a domain invalid.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Compares the prefix case-insensitively, so "XN--" and "xN--" count as ACE labels too.
bool startsWithAceprefix(std::string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
         label[2] == '-' && label[3] == '-';
}

// Walks the labels one dot at a time. When no dot is left, substr(start, npos - start) takes the
// rest of the text: "a.XN--b" checks "a" and then "XN--b", and returns true. An empty domain
// checks one empty label and returns false.
bool hasAceLabel(std::string_view domain) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    if (startsWithAceprefix(domain.substr(start, dot - start))) return true;
    if (dot == std::string_view::npos) return false;
    start = dot + 1;
  }
}

// Changes only A to Z, which is all UTS #46 would change in pure-ASCII input without ACE labels.
std::string asciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Result<std::string> uts46ToAscii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return Error{"IDNA processing is not available"};
  // Starting guess of twice the input plus 16 bytes. On overflow ICU returns the length it needs,
  // so the loop resizes to that and tries exactly once more; a second overflow falls through to
  // the error.
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                                  static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return Error{"invalid domain"};
    // ICU can report success and still flag label errors in info; only the flags outside
    // kIgnoredErrors make the domain invalid.
    if ((info.errors & ~kIgnoredErrors) != 0) return Error{"invalid domain"};
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return Error{"invalid domain"};
}

// The checks the Standard makes on whatever UTS #46 produced.
Result<std::string> checkAsciiDomain(Result<std::string> result) {
  if (!result) return result;
  // Empty output is rejected whichever route produced it, for example the input "".
  if (result->empty()) return Error{"empty host"};
  for (char c : *result) {
    // The cast keeps bytes of 0x80 and above from turning into negative char32_t values.
    if (isForbiddenDomainCodePoint(static_cast<unsigned char>(c))) {
      return Error{"forbidden code point in host"};
    }
  }
  return result;
}

}  // namespace

bool isForbiddenHostCodePoint(char32_t c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool isForbiddenDomainCodePoint(char32_t c) {
  // The domain set is the host set plus all C0 controls, '%' and DEL.
  return isForbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

Result<std::string> domainToAscii(std::string_view domain) {
  // The short cut applies only when no byte is non-ASCII and no label starts with "xn--";
  // everything else needs ICU.
  if (isAscii(domain) && !hasAceLabel(domain)) return checkAsciiDomain(asciiLowercase(domain));
  return checkAsciiDomain(uts46ToAscii(domain));
}

Result<std::string> domainToAsciiThroughIcu(std::string_view domain) { return checkAsciiDomain(uts46ToAscii(domain)); }

}  // namespace lockvale::url::detail
