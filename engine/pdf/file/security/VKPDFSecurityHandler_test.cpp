// Encrypted files made by qpdf and the encrypted samples of the shared
// corpus: which passwords open them, what a locked or unsupported file
// answers, and whether the decrypted streams and page counts equal qpdf's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/security/VKPDFAuthenticate.h"
#include "engine/pdf/file/security/VKPDFRememberedPasswords.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamObjectTesting.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::ReadStreamObject;
using ardix::testing::TemporaryDirectory;
using nlohmann::json;

// Binary mode keeps the bytes exact for the comparisons below. A file that can't be opened gives
// an empty string.
std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shell also answers a nonzero status when it can't find the program, so one test covers both
// a missing and a failing qpdf.
bool QPDFIsMissing() { return std::system("qpdf --version >/dev/null 2>&1") != 0; }

// Keeps a password with a space, such as "user pass", or an empty one as a single shell argument.
// The text itself must contain no single quote, which would end the argument early.
std::string Quoted(const std::string &text) { return "'" + text + "'"; }

// Answers the scripted passwords in turn, then "Cancel"; records the
// attempt numbers it was asked with.
struct ScriptedPasswords {
  ScriptedPasswords() = default;
  explicit ScriptedPasswords(std::vector<std::string> scripted) : answers(std::move(scripted)) {}

  std::vector<std::string> answers;
  std::vector<int32_t> attempts;

  // The lambda captures this, so the script must outlive the document that holds the provider; the
  // tests declare it before Opened for that reason. With answers {"wrong"}, the first call records
  // its attempt and fills in "wrong"; the second makes attempts longer than answers and returns
  // false, which stands for Cancel.
  VKPDFPasswordProvider provider() {
    return [this](int32_t attempt, char *password, size_t capacity) {
      attempts.push_back(attempt);
      if (attempts.size() > answers.size()) return false;
      snprintf(password, capacity, "%s", answers[attempts.size() - 1].c_str());
      return true;
    };
  }
};

// A document read from the bytes of a file.
struct Opened {
  // The stream is built over the memory of the member copy, not of the argument, so a temporary
  // string may be passed in. The document authenticates during construction: the tests look at the
  // flags and attempts right afterwards.
  Opened(const std::string &contents, VKPDFPasswordProvider provider) : bytes(contents) {
    stream = new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949);
    document = new vkReader::VKPDFDocument(nullptr, stream, nullptr, std::move(provider));
  }
  // Both releases run in the destructor body, before the member bytes is destroyed, so the memory
  // under the stream is still there while document and stream go away.
  ~Opened() {
    document->release();
    stream->release();
  }
  VKPDFContext *context() { return document->context(); }
  bool unlocked() { return (context()->documentFlags & kVKPDFDocumentUnlocked) != 0; }

  std::string bytes;
  VKInputStream *stream;
  vkReader::VKPDFDocument *document;
};

// Filters the chain decodes fully, without predictors.
bool DecodesFully(const VKPDFDecodeParameters &parameters) {
  // Values 0 and 1 both mean that no predictor is applied.
  if (parameters.predictor > 1) return false;
  // Every slot must hold an allowed filter; unused slots hold kVKPDFFilterNone and pass. One other
  // kind, such as an image filter, excludes the stream from the comparison.
  for (uint8_t kind : parameters.filterKinds) {
    if (kind != kVKPDFFilterNone && kind != kVKPDFFilterFlate && kind != kVKPDFFilterLZW &&
        kind != kVKPDFFilterASCII85 && kind != kVKPDFFilterASCIIHex &&
        kind != kVKPDFFilterRunLength) {
      return false;
    }
  }
  return true;
}

// Compares every stream that qpdf decodes fully with the document's own
// decryption and decoding; answers how many were compared.
int CompareStreamsWithQPDF(const std::filesystem::path &pdf, const std::string &password,
                           Opened *opened) {
  // Holds the JSON and the data files that qpdf writes under the prefix, and must live until the
  // last of them has been read in the loop.
  TemporaryDirectory folder;
  const std::filesystem::path prefix = folder.path() / "streams";
  // At the generalized level qpdf undoes the general-purpose filters but leaves image codecs such
  // as DCT alone, and it writes each stream's data to a file of its own.
  const std::string command =
      "qpdf --json=2 --json-key=qpdf --json-stream-data=file "
      "--decode-level=generalized --password=" +
      Quoted(password) + " --json-stream-prefix=" + Quoted(prefix.string()) + " " +
      Quoted(pdf.string()) + " " + Quoted(prefix.string() + ".json") + " 2>/dev/null";
  // Any nonzero exit gives 0 compared streams. The callers expect 2 or more than 0, so a failed
  // qpdf run shows up as a test failure and not as a silent pass.
  if (std::system(command.c_str()) != 0) return 0;
  // With exceptions turned off, a parse error gives a discarded value that is not an object, and
  // the next line catches it. The "qpdf" entry is an array whose element 1 maps object keys to
  // objects.
  json document = json::parse(ContentsOf(prefix.string() + ".json"), nullptr, false);
  if (!document.is_object() || document["qpdf"].size() < 2) return 0;
  int compared = 0;
  for (const auto &[key, object] : document["qpdf"][1].items()) {
    // A /Filter still present in the output dictionary means qpdf left the data encoded, so there
    // are no decoded bytes to compare with.
    if (!object.contains("stream") || object["stream"]["dict"].contains("/Filter")) continue;
    VKPDFObjectRef ref;
    // Splits a key such as "obj:5 0 R" into number 5 and generation 0; a key of another form is
    // passed over.
    if (std::sscanf(key.c_str(), "obj:%d %d R", &ref.number, &ref.generation) != 2) continue;
    std::string decoded;
    VKPDFDecodeParameters parameters;
    // The read runs only when the push succeeded, while the pop below follows in either case,
    // before the loop can go on to the next object.
    const bool read = VKPDFPushReference(opened->context(), &ref) != 0 &&
                      ReadStreamObject(opened->context(), ref, &decoded, &parameters);
    VKPDFPopReference(opened->context(), &ref);
    if (!read || !DecodesFully(parameters)) continue;
    const std::string expected = ContentsOf(object["stream"].value("datafile", ""));
    // Compares inside EXPECT_TRUE and prints only the sizes, so a mismatch doesn't dump whole
    // binary streams into the log.
    EXPECT_TRUE(decoded == expected)
        << pdf << " " << key << ": " << decoded.size() << " bytes, qpdf " << expected.size();
    ++compared;
  }
  return compared;
}

// Output that doesn't start with a number gives 0, which then differs from the page count of a
// file that opened properly.
int32_t QPDFPageCount(const std::filesystem::path &pdf, const std::string &password) {
  return std::atoi(ardix::testing::toolOutput("qpdf --show-npages --password=" + Quoted(password) +
                                              " " + Quoted(pdf.string()))
                       .c_str());
}

// A two-page file with an Info dictionary, for qpdf to encrypt.
std::string PlainFile() {
  // Objects 5 and 6 are the two streams that the tests expect CompareStreamsWithQPDF to count, and
  // the title in object 7 shows whether strings are decrypted. Adding a stream here changes the
  // expected 2.
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>");
  builder.addObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R >>");
  const std::string first = "BT /F1 12 Tf 72 720 Td (First page text) Tj ET";
  const std::string second = "0 0 1 rg 10 10 100 100 re f";
  builder.addObject(
      5, "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream");
  builder.addObject(
      6, "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream");
  builder.addObject(7, "<< /Title (Encrypted Title) /Author (Someone) >>");
  builder.endRevision(
      " /Info 7 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
      "<0123456789ABCDEF0123456789ABCDEF>]");
  return builder.text();
}

struct Encryption {
  const char *name;
  const char *arguments;  // key length and options of qpdf --encrypt
};

// Some tests pick entries by index: 1 is RC4-128, 2 is AES-128 and 4 is AES-256 R6, so new entries
// belong at the end. The closing "--" ends the options of --encrypt; the file names follow it.
constexpr Encryption kEncryptions[] = {
    {"RC4-40", "40 --"},
    {"RC4-128", "128 --use-aes=n --"},
    {"AES-128", "128 --use-aes=y --"},
    {"AES-256 R5", "256 --force-R5 --"},
    {"AES-256 R6", "256 --"},
};

class EncryptedFiles : public ::testing::Test {
 protected:
  // Remembered passwords are shared by the whole process; one left by an earlier test could open a
  // file without the question that a test counts on. Skipping here also keeps the test body from
  // running.
  void SetUp() override {
    if (QPDFIsMissing()) GTEST_SKIP() << "qpdf is not installed";
    VKPDFForgetPasswords();
    plain_ = folder_.path() / "plain.pdf";
    std::ofstream(plain_, std::ios::binary) << PlainFile();
  }
  void TearDown() override { VKPDFForgetPasswords(); }

  std::filesystem::path encrypt(const Encryption &encryption, const std::string &user,
                                const std::string &owner) {
    // The name is built from the encryption and the user password only, so two files in one test
    // that differ just in the owner password would overwrite each other.
    const std::filesystem::path output =
        folder_.path() / (std::string(encryption.name) + "-" + user + ".pdf");
    // qpdf refuses to write RC4 files without --allow-weak-crypto.
    const std::string command = "qpdf --allow-weak-crypto --encrypt " + Quoted(user) + " " +
                                Quoted(owner) + " " + encryption.arguments + " " +
                                Quoted(plain_.string()) + " " + Quoted(output.string()) +
                                " 2>/dev/null";
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return output;
  }

  TemporaryDirectory folder_;
  std::filesystem::path plain_;
};

TEST_F(EncryptedFiles, EmptyUserPasswordOpensWithoutAsking) {
  for (const Encryption &encryption : kEncryptions) {
    const std::filesystem::path pdf = encrypt(encryption, "", "owner");
    // With no scripted answers, a question would be recorded and then cancelled, so both checks
    // below would notice it.
    ScriptedPasswords passwords;
    Opened opened(ContentsOf(pdf), passwords.provider());
    EXPECT_TRUE(passwords.attempts.empty()) << encryption.name;
    ASSERT_TRUE(opened.unlocked()) << encryption.name;
    EXPECT_EQ(opened.context()->pageCount, QPDFPageCount(pdf, ""));
    EXPECT_EQ(CompareStreamsWithQPDF(pdf, "", &opened), 2) << encryption.name;
    EXPECT_EQ(opened.context()->encryption.passwordRequired, 0);
  }
}

TEST_F(EncryptedFiles, UserAndOwnerPasswordsOpenAndWrongThenCancelGivesCancelled) {
  for (const Encryption &encryption : kEncryptions) {
    const std::filesystem::path pdf = encrypt(encryption, "user pass", "owner pass");
    const std::string bytes = ContentsOf(pdf);
    for (const char *password : {"user pass", "owner pass"}) {
      // Each opening starts without remembered passwords; otherwise the one from the previous
      // round could be tried first and the attempt list would be empty.
      VKPDFForgetPasswords();
      ScriptedPasswords passwords({password});
      Opened opened(bytes, passwords.provider());
      // Exactly one question, numbered 0: the single answer is accepted whether it is the user or
      // the owner password.
      EXPECT_EQ(passwords.attempts, std::vector<int32_t>{0}) << encryption.name << " " << password;
      ASSERT_TRUE(opened.unlocked()) << encryption.name << " " << password;
      EXPECT_EQ(opened.context()->encryption.passwordRequired, 1);
      EXPECT_EQ(opened.context()->pageCount, QPDFPageCount(pdf, "user pass"));
      // qpdf gets the user password even when the owner password opened the document, since both
      // must lead to the same file key and so to the same bytes.
      EXPECT_EQ(CompareStreamsWithQPDF(pdf, "user pass", &opened), 2) << encryption.name;
      // Strings are decrypted too.
      const VKString *title = opened.context()->info.title.get();
      ASSERT_NE(title, nullptr);
      EXPECT_STREQ(title->cString(), "Encrypted Title") << encryption.name;
    }
    VKPDFForgetPasswords();
    ScriptedPasswords passwords({"wrong"});
    Opened opened(bytes, passwords.provider());
    // "wrong" answers attempt 0 and fails, so attempt 1 follows; the script has run out by then
    // and cancels.
    EXPECT_EQ(passwords.attempts, (std::vector<int32_t>{0, 1})) << encryption.name;
    EXPECT_FALSE(opened.unlocked());
    EXPECT_EQ(opened.document->read(), kVKPDFStatusCancelled) << encryption.name;
  }
}

TEST_F(EncryptedFiles, NoPasswordProviderCountsAsCancel) {
  const std::filesystem::path pdf = encrypt(kEncryptions[2], "user pass", "owner pass");
  // A null provider makes an empty function, which must end in the same status as a user who
  // cancels.
  Opened opened(ContentsOf(pdf), nullptr);
  EXPECT_FALSE(opened.unlocked());
  EXPECT_EQ(opened.document->read(), kVKPDFStatusCancelled);
}

TEST_F(EncryptedFiles, TheLastUserPasswordIsTriedFirstOnTheNextDocument) {
  // The first two files share a user password but differ in cipher and revision, so what is
  // carried over has to be the password itself and not a derived key.
  const std::filesystem::path first = encrypt(kEncryptions[1], "shared", "owner");
  const std::filesystem::path second = encrypt(kEncryptions[4], "shared", "other owner");
  const std::filesystem::path third = encrypt(kEncryptions[2], "different", "owner");
  {
    ScriptedPasswords passwords({"shared"});
    Opened opened(ContentsOf(first), passwords.provider());
    ASSERT_TRUE(opened.unlocked());
    opened.document->read();
  }
  {
    // Remembered: no question.
    ScriptedPasswords passwords;
    Opened opened(ContentsOf(second), passwords.provider());
    EXPECT_TRUE(opened.unlocked());
    EXPECT_TRUE(passwords.attempts.empty());
  }
  {
    // The remembered password does not fit: the first question is the
    // first message, the second one says the password was wrong.
    ScriptedPasswords passwords({"wrong", "different"});
    Opened opened(ContentsOf(third), passwords.provider());
    EXPECT_TRUE(opened.unlocked());
    // The silent try of the remembered "shared" isn't counted: "wrong" still answers attempt 0 and
    // "different" attempt 1.
    EXPECT_EQ(passwords.attempts, (std::vector<int32_t>{0, 1}));
    EXPECT_STREQ(VKPDFPasswordPromptMessage(0), "The PDF is Password Protected!");
    EXPECT_STREQ(VKPDFPasswordPromptMessage(1), "Invalid Password!");
  }
}

// Revision 6: an empty password that matches only the owner hash is refused.
TEST_F(EncryptedFiles, EmptyOwnerPasswordOpensNothing) {
  // qpdf demands --allow-insecure for a 256-bit file that has a user password but an empty owner
  // password.
  const Encryption emptyOwner = {"AES-256 R6 empty owner", "256 --allow-insecure --"};
  const std::filesystem::path pdf = encrypt(emptyOwner, "user", "");
  ScriptedPasswords passwords;
  Opened opened(ContentsOf(pdf), passwords.provider());
  EXPECT_FALSE(opened.unlocked());
  // The question itself is part of the check: had the empty password been accepted through the
  // owner hash, the list would be empty.
  EXPECT_EQ(passwords.attempts, std::vector<int32_t>{0});
}

// A file whose /Encrypt dictionary is the given text.
std::string FileWithEncryptDictionary(const std::string &dictionary) {
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // Object 4 is the one the trailer's /Encrypt refers to, so the given text must be a complete
  // dictionary.
  builder.addObject(4, dictionary);
  builder.endRevision(" /Encrypt 4 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>]");
  return builder.text();
}

TEST(VKPDFSecurityHandler, UnsupportedHandlersAndKeyLengthsAreEncryptionErrors) {
  // 64 hex digits make 32 bytes, the size of /O and /U in revision 3, so these entries aren't the
  // reason for the refusal.
  const std::string padding(64, '0');
  // In order: a public-key handler, a dictionary without /Filter, a /Length above 128 and one
  // below 40. Each must be refused before any password is asked for.
  for (const std::string &dictionary : std::vector<std::string>{
           "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 >>",
           "<< /V 2 /R 3 /Length 128 /P -4 /O <" + padding + "> /U <" + padding + "> >>",
           "<< /Filter /Standard /V 2 /R 3 /Length 256 /P -4 /O <" + padding + "> /U <" + padding +
               "> >>",
           "<< /Filter /Standard /V 2 /R 3 /Length 32 /P -4 /O <" + padding + "> /U <" + padding +
               "> >>"}) {
    ScriptedPasswords passwords;
    Opened opened(FileWithEncryptDictionary(dictionary), passwords.provider());
    EXPECT_TRUE(passwords.attempts.empty()) << dictionary;
    EXPECT_EQ(opened.context()->errorCode, kVKPDFStatusEncryptionError) << dictionary;
    EXPECT_EQ(opened.document->read(), kVKPDFStatusEncryptionError) << dictionary;
  }
}

TEST(VKPDFSecurityHandler, MissingEncryptionObjectReadsAsUnencrypted) {
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // No object 40 exists, and PDF treats a reference to an undefined object as null, so the entry
  // counts as absent.
  builder.endRevision(" /Encrypt 40 0 R");
  Opened opened(builder.text(), nullptr);
  EXPECT_EQ(opened.context()->documentFlags & kVKPDFDocumentEncrypted, 0u);
  EXPECT_EQ(opened.context()->errorCode, 0);
  EXPECT_EQ(opened.context()->pageCount, 1);
}

// The encrypted samples of the corpus with the passwords of its MANIFEST.
TEST(VKPDFSecurityHandler, CorpusSamplesOpenWithTheirPasswords) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (QPDFIsMissing()) GTEST_SKIP() << "qpdf is not installed";
  std::ifstream manifest(ardix::testing::corpusFile("MANIFEST.tsv"));
  std::string line;
  int files = 0;
  while (std::getline(manifest, line)) {
    if (line.rfind("pdf/", 0) != 0 || line.find("ENCRYPTED") == std::string::npos) continue;
    std::vector<std::string> fields;
    // Splits the row at its tabs. For the last field tab is npos, and substr cuts the oversized
    // length at the end of the line.
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Columns 7 and 8, the password and the properties, are read below, so nine fields are needed.
    if (fields.size() < 9) continue;
    const std::filesystem::path pdf = ardix::testing::corpusFile(fields[0]);
    const std::string user = fields[7] == "<empty>" ? "" : fields[7];
    std::vector<std::string> passwords = {user};
    // "owner 'password'" in the properties.
    const size_t owner = fields[8].find("owner '");
    if (owner != std::string::npos) {
      // 7 is the length of "owner '". For "owner 'abc'" at position 0 the password starts at 7,
      // the closing quote is at 10, and substr(7, 3) gives "abc".
      const size_t start = owner + 7;
      passwords.push_back(fields[8].substr(start, fields[8].find('\'', start) - start));
    }
    const std::string bytes = ContentsOf(pdf);
    for (const std::string &password : passwords) {
      VKPDFForgetPasswords();
      ScriptedPasswords scripted({password});
      Opened opened(bytes, scripted.provider());
      ASSERT_TRUE(opened.unlocked()) << pdf << " with '" << password << "'";
      // A file with an empty user password opens unasked, even in the round where the owner
      // password is scripted; the others must ask.
      EXPECT_EQ(scripted.attempts.empty(), user.empty()) << pdf;
      EXPECT_EQ(opened.context()->pageCount, QPDFPageCount(pdf, user)) << pdf;
      EXPECT_GT(CompareStreamsWithQPDF(pdf, user, &opened), 0) << pdf;
    }
    ++files;
  }
  VKPDFForgetPasswords();
  // Keeps the test from passing when the manifest filter matches few rows or none.
  EXPECT_GE(files, 8);
}

}  // namespace
