// The dialog commands' arguments: the seven button sets, kinds, file picker options and where a picker starts,
// with the bridge's argument errors for everything else.
#include <gtest/gtest.h>

#include <fstream>

#include "bridge/bridge.hpp"
#include "fails_with.hpp"
#include "services/dialog/dialog_arguments.hpp"
#include "temp_folder.hpp"

namespace palumeno::dialog {
namespace {

using bridge::Json;
using platform::DialogIcon;
using platform::FilePickerMode;

// The bridge needs a page to be constructed. Decoding arguments runs no script, so this one
// discards whatever it is given.
class NoPage final : public bridge::PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

// Runs `read` over a call of `command` with the arguments in `args` (JSON text).
class Decoding : public ::testing::Test {
 protected:
  // The command name given here reappears in the error texts, so it must be the one the expected
  // messages quote. `read` gets a call that dies when this returns, and the plain `auto` return
  // type makes the result a value of its own rather than a reference into that call.
  template <typename Read>
  auto decode(const std::string& command, const std::string& args, Read read) {
    auto request = std::make_shared<bridge::InvokeRequest>();
    request->body = Json::parse(args);
    // The answer callback does nothing because the tests look at what `read` returns, not at an
    // answer sent to the page.
    bridge::Call call(request, command, bridge::CallSite{}, bridge_, [](bridge::Answer) {});
    return read(call);
  }
  Result<MessageRequest> message(const std::string& args) {
    // "Palumeno" stands for the default title, which the tests expect whenever the page gives
    // none.
    return decode("message", args, [](const bridge::Call& call) { return messageRequest(call, "Palumeno"); });
  }
  Result<platform::FilePickerSpec> open(const std::string& args) { return decode("open", args, openRequest); }
  Result<platform::FilePickerSpec> save(const std::string& args) { return decode("save", args, saveRequest); }

  // The bridge settings take the address of this table. As a static member it exists before any
  // fixture is built and outlasts them all.
  static inline const PermissionTable table_{{}, {}, {}, {}, false};
  // Must stay declared before bridge_: members are constructed in order of declaration, and the
  // bridge is given this page in its constructor.
  NoPage page_;
  bridge::Bridge bridge_{bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table_},
                         page_};
};

TEST_F(Decoding, MessageDefaultsAndKinds) {
  auto plain = message(R"({"message": "Saved"})");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->title, "Palumeno");
  EXPECT_EQ(plain->message, "Saved");
  EXPECT_EQ(plain->icon, DialogIcon::Info);
  EXPECT_EQ(plain->buttons.set, ButtonSet::Ok);

  // A null counts as an absent key, so the defaults apply as in the call above.
  auto nulls = message(R"({"message": "m", "title": null, "kind": null, "buttons": null})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_EQ(nulls->title, "Palumeno");
  EXPECT_EQ(nulls->buttons.set, ButtonSet::Ok);
  // An empty title is a title: it is kept and not replaced by the default.
  auto empty = message(R"({"message": "m", "title": ""})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title, "");

  // The case of a kind doesn't matter, but white space does: " error" is not recognized. An
  // unknown kind is no argument error and falls back to Info.
  const std::pair<const char*, DialogIcon> kinds[] = {
      {"warning", DialogIcon::Warning}, {"WARNING", DialogIcon::Warning}, {"Error", DialogIcon::Error},
      {"ERROR", DialogIcon::Error},     {"info", DialogIcon::Info},       {"question", DialogIcon::Info},
      {"", DialogIcon::Info},           {" error", DialogIcon::Info}};
  for (const auto& [kind, icon] : kinds) {
    auto read = message(Json{{"message", "m"}, {"kind", kind}}.dump());
    ASSERT_TRUE(read) << kind;
    EXPECT_EQ(read->icon, icon) << kind;
  }
}

// Sets without labels are written as a bare string, sets with labels as an object whose single key
// names the set. One label is given as a string, several as an array.
TEST_F(Decoding, EachButtonSetForm) {
  struct Case {
    const char* buttons;
    ButtonSet set;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {R"("Ok")", ButtonSet::Ok, {}},
      {R"("OkCancel")", ButtonSet::OkCancel, {}},
      {R"("YesNo")", ButtonSet::YesNo, {}},
      {R"("YesNoCancel")", ButtonSet::YesNoCancel, {}},
      {R"({"OkCustom": "Print"})", ButtonSet::OkCustom, {"Print"}},
      {R"({"OkCancelCustom": ["Print", "Skip"]})", ButtonSet::OkCancelCustom, {"Print", "Skip"}},
      {R"({"YesNoCancelCustom": ["Card", "Cash", "Back"]})", ButtonSet::YesNoCancelCustom, {"Card", "Cash", "Back"}},
  };
  for (const auto& c : cases) {
    // The buttons are pasted in as JSON text, so each case shows exactly what a page would send.
    auto read = message(std::string(R"({"message": "m", "buttons": )") + c.buttons + "}");
    ASSERT_TRUE(read) << c.buttons << ": " << read.error();
    EXPECT_EQ(read->buttons.set, c.set) << c.buttons;
    EXPECT_EQ(read->buttons.labels, c.labels) << c.buttons;
  }
}

TEST_F(Decoding, MessageArgumentErrors) {
  // The message for a value that has none of the accepted forms, shared by six cases below. Once a
  // single custom set is recognized, a fault in its labels gets a message of its own.
  const std::string forms =
      "expected one of \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", {\"OkCustom\": label}, "
      "{\"OkCancelCustom\": [ok, cancel]} or {\"YesNoCancelCustom\": [yes, no, cancel]}";
  const std::string buttons = "invalid args `buttons` for command `message`: ";
  // A null message counts as missing, while a value of another type brings the JSON library's own
  // error text. Unlike kinds, set names are matched with their case, so "ok" is refused. A custom
  // set needs its labels, so "OkCustom" as a bare string is refused, and so is an object with two
  // sets, which would leave the choice open.
  const FailureCase cases[] = {
      {R"({})", "invalid args `message` for command `message`: command message missing required key message"},
      {R"({"message": null})",
       "invalid args `message` for command `message`: command message missing required key message"},
      {R"({"message": 5})",
       "invalid args `message` for command `message`: [json.exception.type_error.302] type must be string, but is "
       "number"},
      {R"({"message": "m", "title": true})",
       "invalid args `title` for command `message`: [json.exception.type_error.302] type must be string, but is "
       "boolean"},
      {R"({"message": "m", "kind": ["error"]})",
       "invalid args `kind` for command `message`: [json.exception.type_error.302] type must be string, but is array"},
      {R"({"message": "m", "buttons": "ok"})", buttons + forms},
      {R"({"message": "m", "buttons": "OkCustom"})", buttons + forms},
      {R"({"message": "m", "buttons": 1})", buttons + forms},
      {R"({"message": "m", "buttons": {}})", buttons + forms},
      {R"({"message": "m", "buttons": {"Ok": null}})", buttons + forms},
      {R"({"message": "m", "buttons": {"OkCustom": "a", "OkCancelCustom": ["a", "b"]}})", buttons + forms},
      {R"({"message": "m", "buttons": {"OkCustom": ["a"]}})", buttons + "OkCustom takes one label, a string"},
      {R"({"message": "m", "buttons": {"OkCancelCustom": ["a"]}})",
       buttons + "OkCancelCustom takes an array of 2 labels, each a string"},
      {R"({"message": "m", "buttons": {"OkCancelCustom": ["a", "b", "c"]}})",
       buttons + "OkCancelCustom takes an array of 2 labels, each a string"},
      {R"({"message": "m", "buttons": {"OkCancelCustom": "a"}})",
       buttons + "OkCancelCustom takes an array of 2 labels, each a string"},
      {R"({"message": "m", "buttons": {"YesNoCancelCustom": ["a", "b"]}})",
       buttons + "YesNoCancelCustom takes an array of 3 labels, each a string"},
      {R"({"message": "m", "buttons": {"YesNoCancelCustom": ["a", "b", 3]}})",
       buttons + "YesNoCancelCustom takes an array of 3 labels, each a string"},
  };
  // The case's input is printed on failure, since many cases share the same expected text.
  for (const auto& c : cases) EXPECT_TRUE(failsWith(message(c.input), c.error)) << c.input;
}

TEST_F(Decoding, PickerModesFiltersAndDefaultExtension) {
  struct Case {
    const char* options;
    FilePickerMode mode;
  };
  // `directory` chooses between files and folders and `multiple` between one and several;
  // `recursive` changes neither. Null means not set, and an unknown key such as "other" is
  // ignored.
  const Case modes[] = {
      {R"({})", FilePickerMode::OneFile},
      {R"({"multiple": true})", FilePickerMode::SeveralFiles},
      {R"({"directory": true})", FilePickerMode::OneFolder},
      {R"({"directory": true, "multiple": true, "recursive": true})", FilePickerMode::SeveralFolders},
      {R"({"multiple": null, "directory": false, "pickerMode": "image", "fileAccessMode": "scoped", "other": 1})",
       FilePickerMode::OneFile},
  };
  for (const auto& c : modes) {
    auto read = open(std::string(R"({"options": )") + c.options + "}");
    ASSERT_TRUE(read) << c.options << ": " << read.error();
    EXPECT_EQ(read->mode, c.mode) << c.options;
    EXPECT_TRUE(read->types.empty()) << c.options;
    EXPECT_FALSE(read->title) << c.options;
  }

  // A filter without extensions is still passed on as a file type, so both are expected. The
  // default extension is the first one of the first filter, here "png".
  auto filtered = open(R"({"options": {"title": "Pick", "filters": [{"name": "Images", "extensions": ["png", "jpg"]},
                                                                    {"name": "None", "extensions": []}]}})");
  ASSERT_TRUE(filtered) << filtered.error();
  EXPECT_EQ(filtered->title, "Pick");
  ASSERT_EQ(filtered->types.size(), 2u);
  EXPECT_EQ(filtered->types[0].name, "Images");
  EXPECT_EQ(filtered->types[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_TRUE(filtered->types[1].extensions.empty());
  EXPECT_EQ(filtered->defaultExtension, "png");

  // Only the first filter is asked for the default extension. It has none here, and "txt" from the
  // second is not used instead.
  auto noExtension =
      save(R"({"options": {"filters": [{"name": "Any", "extensions": []}, {"name": "T", "extensions": ["txt"]}]}})");
  ASSERT_TRUE(noExtension) << noExtension.error();
  EXPECT_EQ(noExtension->mode, FilePickerMode::Save);
  EXPECT_FALSE(noExtension->defaultExtension);

  // Folders take no file types.
  auto folders = open(R"({"options": {"directory": true, "filters": [{"name": "Images", "extensions": ["png"]}]}})");
  ASSERT_TRUE(folders) << folders.error();
  EXPECT_TRUE(folders->types.empty());
  EXPECT_FALSE(folders->defaultExtension);

  // Save reads only its own keys: the open-only ones are ignored whatever they hold.
  auto saved = save(R"({"options": {"multiple": "x", "directory": 3, "pickerMode": "nope"}})");
  // For the open command each of these three values would be an argument error.
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->mode, FilePickerMode::Save);
}

TEST_F(Decoding, PickerArgumentErrors) {
  // The trailing underscore matters: a local named `open` would hide the fixture's function of
  // that name, which the loop below calls.
  const std::string open_ = "invalid args `options` for command `open`: ";
  const std::string typeError = "[json.exception.type_error.302] type must be ";
  // Each error names the option it concerns. For filters it also gives the position, counted from
  // 0: with a complete first filter and a second one lacking extensions, the error speaks of
  // `filters[1]`. Null options count as missing, whereas an array or a string is refused as not
  // being an object.
  const FailureCase cases[] = {
      {R"({})", open_ + "command open missing required key options"},
      {R"({"options": null})", open_ + "command open missing required key options"},
      {R"({"options": []})", open_ + "expected an object of dialog options"},
      {R"({"options": "x"})", open_ + "expected an object of dialog options"},
      {R"({"options": {"title": 1}})", open_ + "`title`: " + typeError + "string, but is number"},
      {R"({"options": {"multiple": "yes"}})", open_ + "`multiple`: " + typeError + "boolean, but is string"},
      {R"({"options": {"directory": 1}})", open_ + "`directory`: " + typeError + "boolean, but is number"},
      {R"({"options": {"recursive": 1}})", open_ + "`recursive`: " + typeError + "boolean, but is number"},
      {R"({"options": {"canCreateDirectories": "no"}})",
       open_ + "`canCreateDirectories`: " + typeError + "boolean, but is string"},
      {R"({"options": {"defaultPath": 7}})", open_ + "`defaultPath`: " + typeError + "string, but is number"},
      {R"({"options": {"filters": {}}})", open_ + "`filters`: expected an array of filters"},
      {R"({"options": {"filters": ["png"]}})", open_ + "`filters[0]`: expected an object with name and extensions"},
      {R"({"options": {"filters": [{"extensions": ["png"]}]}})", open_ + "`filters[0]`: missing field `name`"},
      {R"({"options": {"filters": [{"name": "a", "extensions": []}, {"name": "b"}]}})",
       open_ + "`filters[1]`: missing field `extensions`"},
      {R"({"options": {"filters": [{"name": 1, "extensions": []}]}})", open_ + "`filters[0]`: `name` must be a string"},
      {R"({"options": {"filters": [{"name": "a", "extensions": "png"}]}})",
       open_ + "`filters[0]`: `extensions` must be an array of strings"},
      {R"({"options": {"filters": [{"name": "a", "extensions": [1]}]}})",
       open_ + "`filters[0]`: `extensions` must be an array of strings"},
      {R"({"options": {"pickerMode": "audio"}})", open_ + "`pickerMode`: unknown value \"audio\""},
      {R"({"options": {"pickerMode": 1}})", open_ + "`pickerMode`: " + typeError + "string, but is number"},
      {R"({"options": {"fileAccessMode": "Copy"}})", open_ + "`fileAccessMode`: unknown value \"Copy\""},
  };
  for (const auto& c : cases) EXPECT_TRUE(failsWith(open(c.input), c.error)) << c.input;
  // Save checks filters in the same way as open, but the error must carry its own command name.
  EXPECT_TRUE(failsWith(save(R"({"options": {"filters": [{"name": "a"}]}})"),
                        "invalid args `options` for command `save`: `filters[0]`: missing field `extensions`"));
  EXPECT_TRUE(
      failsWith(save(R"({})"), "invalid args `options` for command `save`: command save missing required key options"));
}

// Adds a real folder to the decoding fixture, because where a picker starts depends on what exists
// on disk.
class StartPlaces : public Decoding {
 protected:
  void SetUp() override {
    // Only "sales" and the file in it are created. The cases use "missing" as a folder that
    // doesn't exist, so it must not be added here.
    std::filesystem::create_directories(root_ / "sales");
    std::ofstream(root_ / "sales" / "day.csv") << "x";
  }
  testing::TempFolder folder_{"palumeno-start-place"};
  // Refers to the path held by folder_, so it has to be declared after it.
  const std::filesystem::path& root_ = folder_.path();
};

// A path that is an existing folder becomes the start folder with no name proposed. Otherwise the
// last part is the proposed name and the rest the folder, whether the file exists, like day.csv,
// or not, like new.csv.
TEST_F(StartPlaces, FolderOrParentAndName) {
  const std::string root = root_.string();
  struct Case {
    std::string defaultPath;
    std::optional<std::filesystem::path> folder;
    std::optional<std::string> fileName;
  };
  // Doubled slashes and "." parts vanish, so "//sales/.//new.csv" gives "sales" and "new.csv". The
  // parent is not required to exist, as "missing" shows. A bare name has no folder, with or
  // without "./" before it, and an empty path gives neither part.
  const Case cases[] = {
      {root + "/sales", root_ / "sales", std::nullopt},
      {root + "/sales/", root_ / "sales", std::nullopt},
      {root + "//sales/./", root_ / "sales", std::nullopt},
      {root + "/sales/new.csv", root_ / "sales", "new.csv"},
      {root + "/sales/day.csv", root_ / "sales", "day.csv"},
      {root + "//sales/.//new.csv", root_ / "sales", "new.csv"},
      {root + "/missing/new.csv", root_ / "missing", "new.csv"},
      {"new.csv", std::nullopt, "new.csv"},
      {"./new.csv", std::nullopt, "new.csv"},
      {"/", std::filesystem::path("/"), std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto place = startPlace(c.defaultPath);
    // Paths are compared part by part, and one with a trailing slash has an empty last part.
    // "sales/" would therefore differ from "sales" if the slash were kept.
    EXPECT_EQ(place.folder, c.folder) << c.defaultPath;
    EXPECT_EQ(place.fileName, c.fileName) << c.defaultPath;
  }
}

TEST_F(StartPlaces, FoldersGetNoProposedName) {
  // "sales/new" doesn't exist, so it splits into the folder "sales" and the name "new". A folder
  // picker has no use for a file name, so the name is dropped and only the folder remains.
  auto read =
      decode("open", Json{{"options", {{"directory", true}, {"defaultPath", (root_ / "sales/new").string()}}}}.dump(),
             openRequest);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->folder, root_ / "sales");
  EXPECT_FALSE(read->fileName);
  // The same kind of path keeps its name when saving, where it is the file name proposed to the
  // user.
  auto saved =
      decode("save", Json{{"options", {{"defaultPath", (root_ / "sales/new.csv").string()}}}}.dump(), saveRequest);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->folder, root_ / "sales");
  EXPECT_EQ(saved->fileName, "new.csv");
}

}  // namespace
}  // namespace palumeno::dialog
