// A run as root, or with a capability, works only where root owns the way;
// every run follows only its own user's links or root's.  These tests make
// users of their own, so they run as root only.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fault_env.h"
#include "run.h"
#include "test_util.h"

namespace {

const char kPrecious[] = "precious data\n";

// A user (and its own group) made for the test, and removed after it.
struct TestUser {
  explicit TestUser(const std::string& user, const std::string& groups = "")
      : name(user) {
    std::string command = "useradd -M -U -s /usr/sbin/nologin " +
                          (groups.empty() ? "" : "-G " + groups + " ") + name +
                          " 2>/dev/null";
    made = std::system(command.c_str()) == 0;
  }
  ~TestUser() {
    if (made) {
      std::system(("userdel " + name + " 2>/dev/null").c_str());
    }
  }
  std::string name;
  bool made = false;
};

struct TestGroup {
  explicit TestGroup(const std::string& group) : name(group) {
    made = std::system(("groupadd " + name + " 2>/dev/null").c_str()) == 0;
  }
  ~TestGroup() {
    if (made) {
      std::system(("groupdel " + name + " 2>/dev/null").c_str());
    }
  }
  std::string name;
  bool made = false;
};

std::string id_of(const std::string& what, const std::string& name) {
  std::string command = "id " + what + " " + name;
  FILE* pipe = popen(command.c_str(), "r");
  char buf[64] = {};
  if (!pipe || !fgets(buf, sizeof buf, pipe)) {
    if (pipe) {
      pclose(pipe);
    }
    return "";
  }
  pclose(pipe);
  std::string id = buf;
  while (!id.empty() && id.back() == '\n') {
    id.pop_back();
  }
  return id;
}

void own(const std::string& path, const std::string& user,
         const std::string& group) {
  std::string command = "chown -h " + user + ":" + group + " '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The roles of a run's files, by the name each has beside the board.
struct Role {
  const char* name;  // names the role
  const char* file;
  std::vector<std::string> (*args)(const std::string& board);
};

std::vector<std::string> config_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-q"};
}
std::vector<std::string> list_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-d" + board + "/FIDONET.NA"};
}
std::vector<std::string> list_preview_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-d" + board + "/FIDONET.NA", "-n"};
}
std::vector<std::string> squish_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-q", "-s" + board + "/SQUISH.CFG"};
}
std::vector<std::string> backup_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-q", "-b"};
}

const Role kRoles[] = {
    {"configuration file", "SYSMSG.DAT", config_args},
    {"descriptions list", "FIDONET.NA", list_args},
    {"descriptions list in a preview", "FIDONET.NA", list_preview_args},
    {"index", "SYSMSG.IDX", config_args},
    {"Squish list", "SQUISH.CFG", squish_args},
    {"backup", "SYSMSG.BAK", backup_args},
};

class Root : public ::testing::Test {
 public:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "not root: a run as root and other users cannot be "
                      "made";
    }
    if (!bbs.made || !carol.made || !fido.made) {
      GTEST_SKIP() << "useradd or groupadd failed here";
    }
  }

  // A scratch folder with the board in a folder of root's, the tool, a file
  // of root's, a secret of the board's user and a third user's folder.
  void fresh() {
    scratch = std::make_unique<TempDir>();
    const TempDir& base = *scratch;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    // The tool, where every user may run it.
    ASSERT_EQ(
        std::system(
            ("cp " KORVANE_BINARY " '" + base.file("korvane") + "'").c_str()),
        0);
    ASSERT_EQ(chmod(base.file("korvane").c_str(), 0755), 0);
    write_file(base.file("victim"), kPrecious);
    ASSERT_EQ(chmod(base.file("victim").c_str(), 0600), 0);
    // The board user's own secret, to be kept from other users' links.
    ASSERT_EQ(mkdir(base.file("home").c_str(), 0700), 0);
    write_file(base.file("home/authorized_keys"), kPrecious);
    own(base.file("home"), bbs.name, bbs.name);
    own(base.file("home/authorized_keys"), bbs.name, bbs.name);
    // A third user's folder.
    ASSERT_EQ(mkdir(base.file("carol").c_str(), 0755), 0);
    write_file(base.file("carol/FILE"), kPrecious);
    own(base.file("carol"), carol.name, carol.name);
    own(base.file("carol/FILE"), carol.name, carol.name);
    ASSERT_EQ(mkdir(board().c_str(), 0755), 0);
    TempDir demo;
    copy_demo_board(demo);
    for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
      write_file(board() + "/" + name, read_file(demo.file(name)));
    }
  }

  std::string board() const { return scratch->file("board"); }
  std::string file(const std::string& name) const {
    return scratch->file(name);
  }

  // Gives the board folder and everything in it to `user`:`group`.
  void give_board(const std::string& user, const std::string& group,
                  mode_t mode) {
    ASSERT_EQ(
        std::system(
            ("chown -hR " + user + ":" + group + " '" + board() + "'").c_str()),
        0);
    ASSERT_EQ(chmod(board().c_str(), mode), 0);
  }

  // Puts `thing` in the place of the board's file `name`.
  void plant_link(const std::string& name, const std::string& target,
                  const std::string& owner) {
    std::string path = board() + "/" + name;
    unlink(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    own(path, owner, owner);
  }

  // The tool run as root, or as `user` (with CAP_DAC_OVERRIDE when
  // `capable`, in the user's groups when `grouped`, else in its own alone),
  // with "y" at its prompt.
  RunResult run(const std::vector<std::string>& args,
                const std::string& user = "", bool capable = false,
                bool grouped = false) {
    // The copy, started as the built tool is (through an emulator, for a
    // tool built for another machine).
    std::vector<std::string> words = built_command(file("korvane"), args);
    if (user.empty()) {
      return run_program(
          board(), words[0],
          std::vector<std::string>(words.begin() + 1, words.end()), "y");
    }
    std::vector<std::string> all = {
        "--reuid=" + user, "--regid=" + user,
        grouped ? "--init-groups" : "--clear-groups"};
    if (capable) {
      all.push_back("--inh-caps=+dac_override");
      all.push_back("--ambient-caps=+dac_override");
    }
    all.insert(all.end(), words.begin(), words.end());
    return run_program(board(), "/usr/bin/setpriv", all, "y");
  }

  // The message that a privileged run refuses a folder with.
  std::string folder_refused(const std::string& name, const std::string& who,
                             const std::string& folder, const std::string& as) {
    return "\n" + name + " is in a folder that " + who + " can write (" +
           folder + "); a run as root does not work there: run it as " + as +
           " -- korvane ...).\n";
  }

  // Names of this process's own, as ctest runs test binaries side by side.
  const std::string tag = std::to_string(getpid());
  TestGroup fido{"kv-fido-" + tag};
  TestUser bbs{"kv-bbs-" + tag, fido.name};
  TestUser carol{"kv-carol-" + tag, fido.name};
  std::unique_ptr<TempDir> scratch;
};

struct Row {
  const char* name;
  // Makes the board as the row has it, for the role's file `file`.
  std::function<void(Root*, const std::string& file)> plant;
  bool as_bbs;  // else as root
  bool capable;
  // The message expected on standard error, for the name `typed`.
  std::function<std::string(Root*, const std::string& typed,
                            const std::string& file)>
      message;
};

TEST_F(Root, PlantedWaysAreRefusedAndTheirTargetsKept) {
  const std::string bbs_name = bbs.name, carol_name = carol.name;
  const Row rows[] = {
      {"a link of the board's user",
       [&](Root* t, const std::string& file) {
         t->plant_link(file, t->file("victim"), bbs_name);
       },
       false, false,
       [&](Root* t, const std::string& typed, const std::string& file) {
         return "\n" + typed + " is reached through a link of user " +
                bbs_name + " (" + t->board() + "/" + file +
                "); a run as root does not work there: run it as that user "
                "(runuser -u " +
                bbs_name + " -- korvane ...).\n";
       }},
      {"a link into a third user's folder",
       [&](Root* t, const std::string& file) {
         t->plant_link(file, t->file("carol/FILE"), "root");
       },
       false, false,
       [&](Root* t, const std::string& typed, const std::string&) {
         return t->folder_refused(typed, "user " + carol_name, t->file("carol"),
                                  "that user (runuser -u " + carol_name);
       }},
      {"a hard link to a root file, in the board user's folder",
       [&](Root* t, const std::string& file) {
         std::string path = t->board() + "/" + file;
         unlink(path.c_str());
         ASSERT_EQ(link(t->file("victim").c_str(), path.c_str()), 0);
         t->give_board(bbs_name, bbs_name, 0755);
       },
       false, false,
       [&](Root* t, const std::string&, const std::string&) {
         return t->folder_refused(t->board() + "/SYSMSG.DAT",
                                  "user " + bbs_name, t->board(),
                                  "that user (runuser -u " + bbs_name);
       }},
      {"a group member's link, in a folder the group shares",
       [&](Root* t, const std::string& file) {
         t->give_board(bbs_name, t->fido.name, 02775);
         t->plant_link(file, t->file("home/authorized_keys"), carol_name);
       },
       true, false,
       [&](Root*, const std::string& typed, const std::string&) {
         return "\n" + typed + " is a link of user " + carol_name +
                "; Korvane follows only links of its own user or of root.\n";
       }},
      {"a folder of group root with its group write bit",
       [&](Root* t, const std::string&) {
         t->give_board("root", "root", 0775);
       },
       false, false,
       [&](Root* t, const std::string&, const std::string&) {
         return t->folder_refused(t->board() + "/SYSMSG.DAT", "group root",
                                  t->board(),
                                  "a user of that group (runuser -u USER");
       }},
      {"a run that is not root's but holds CAP_DAC_OVERRIDE",
       [&](Root* t, const std::string&) {
         t->give_board(bbs_name, bbs_name, 0755);
       },
       true, true,
       [&](Root* t, const std::string&, const std::string&) {
         return t->folder_refused(t->board() + "/SYSMSG.DAT",
                                  "user " + bbs_name, t->board(),
                                  "that user (runuser -u " + bbs_name);
       }},
  };
  for (const Row& row : rows) {
    for (const Role& role : kRoles) {
      SCOPED_TRACE(std::string(row.name) + ", as the " + role.name);
      fresh();
      row.plant(this, role.file);
      std::map<std::string, EntryState> before = snapshot(*scratch);
      std::string typed = board() + "/" + role.file;
      RunResult r =
          run(role.args(board()), row.as_bbs ? bbs.name : "", row.capable);
      EXPECT_EQ(r.status, 1) << r.output << r.errors;
      EXPECT_EQ(r.errors, row.message(this, typed, role.file));
      EXPECT_EQ(read_file(file("victim")), kPrecious);
      EXPECT_EQ(read_file(file("home/authorized_keys")), kPrecious);
      EXPECT_EQ(read_file(file("carol/FILE")), kPrecious);
      EXPECT_TRUE(snapshot(*scratch) == before) << "a file changed";
    }
  }
}

// A file of two names is refused, whoever runs, where anyone but the run's
// user can write its folder: another member of a shared board folder
// could hard-link the board user's own files there (where
// fs.protected_hardlinks is 0), and the run would rewrite them in place,
// or follow a link of the user's own to them.  Root makes the links here,
// as it may whatever the sysctl says.
std::vector<std::string> listing_args(const std::string& board) {
  return {"-c" + board + "/SYSMSG.DAT", "-l"};
}

// The board's file `name` made another name of `target`.
void hard_link(const std::string& target, const std::string& path) {
  unlink(path.c_str());
  make_hard_link(target, path);
}

// Whether setfacl is here to give a folder an access control list.
bool has_setfacl() {
  return std::system("command -v setfacl >/dev/null 2>&1") == 0;
}

TEST_F(Root, AFileOfTwoNamesIsRefusedWhereOthersCanWriteItsFolder) {
  const std::string bbs_name = bbs.name, carol_name = carol.name,
                    group = fido.name;
  struct Shared {
    const char* name;
    std::function<void(Root*)> make;
    std::string who;
  } folders[] = {
      {"a folder the group shares",
       [&](Root* t) { t->give_board(bbs_name, group, 02775); },
       "group " + group},
      {"a folder of the other user's that the group shares",
       [&](Root* t) {
         t->give_board(bbs_name, group, 02775);
         own(t->board(), carol_name, group);
       },
       "user " + carol_name},
      {"a folder every user can write",
       [&](Root* t) { t->give_board(bbs_name, bbs_name, 0777); }, "every user"},
  };
  struct Linked {
    const char* name;
    // The file linked in as the role's, made by root.
    std::function<void(Root*, const std::string& path)> plant;
  } linked[] = {
      {"a file of the board's user",
       [](Root* t, const std::string& path) {
         hard_link(t->file("home/authorized_keys"), path);
       }},
      {"a symbolic link of the board's user, to its file",
       [&](Root* t, const std::string& path) {
         ASSERT_EQ(mkdir(t->file("links").c_str(), 0755), 0);
         std::string own_link = t->file("links/keys");
         ASSERT_EQ(
             symlink(t->file("home/authorized_keys").c_str(), own_link.c_str()),
             0);
         own(own_link, bbs_name, bbs_name);
         hard_link(own_link, path);
       }},
  };
  std::vector<Role> roles(std::begin(kRoles), std::end(kRoles));
  roles.push_back(
      {"configuration file in a listing", "SYSMSG.DAT", listing_args});
  for (const Shared& folder : folders) {
    for (const Linked& l : linked) {
      for (const Role& role : roles) {
        SCOPED_TRACE(std::string(l.name) + " in " + folder.name + ", as the " +
                     role.name);
        fresh();
        folder.make(this);
        l.plant(this, board() + "/" + role.file);
        std::map<std::string, EntryState> before = snapshot(*scratch);
        RunResult r = run(role.args(board()), bbs.name);
        EXPECT_EQ(r.status, 1) << r.output << r.errors;
        EXPECT_EQ(r.errors, "\n" + board() + "/" + role.file +
                                " has 2 hard links in a folder that " +
                                folder.who +
                                " can write; Korvane does not write through "
                                "them.\n");
        EXPECT_EQ(read_file(file("home/authorized_keys")), kPrecious);
        EXPECT_TRUE(snapshot(*scratch) == before) << "a file changed";
      }
    }
  }
  // A link of the board's user's own, to its private board's folder, given
  // a second name in the shared folder: followed on the way to the board,
  // it used to lead the run to rewrite the private board.
  fresh();
  give_board(bbs.name, group, 02775);
  ASSERT_EQ(mkdir(file("home/private").c_str(), 0700), 0);
  write_file(file("home/private/SYSMSG.DAT"),
             read_file(board() + "/SYSMSG.DAT"));
  own(file("home/private"), bbs.name, bbs.name);
  own(file("home/private/SYSMSG.DAT"), bbs.name, bbs.name);
  ASSERT_EQ(symlink(file("home/private").c_str(), file("home/lora").c_str()),
            0);
  own(file("home/lora"), bbs.name, bbs.name);
  hard_link(file("home/lora"), board() + "/boards");
  {
    std::string before = read_file(file("home/private/SYSMSG.DAT"));
    RunResult r =
        run({"-c" + board() + "/boards/SYSMSG.DAT", "-q", "-x5"}, bbs.name);
    EXPECT_EQ(r.status, 1) << r.output << r.errors;
    EXPECT_EQ(r.errors, "\n" + board() +
                            "/boards has 2 hard links in a folder that group " +
                            group +
                            " can write; Korvane does not write through "
                            "them.\n");
    EXPECT_EQ(read_file(file("home/private/SYSMSG.DAT")), before);
  }
  // Where only the board's user can write the folder, a second name is its
  // own doing, and the run goes on.
  fresh();
  give_board(bbs.name, bbs.name, 0755);
  hard_link(board() + "/SYSMSG.DAT", file("home/SECOND.DAT"));
  std::string before = read_file(board() + "/SYSMSG.DAT");
  RunResult r = run({"-c" + board() + "/SYSMSG.DAT", "-q", "-x5"}, bbs.name);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(read_file(board() + "/SYSMSG.DAT"), before);
}

// A folder that an access control list lets another write is refused
// naming whom it lets in: a root run used to blame the folder's group,
// which the list's mask shows as a group write bit.
TEST_F(Root, AnAccessControlListNamesWhomItLetsIn) {
  if (!has_setfacl()) {
    GTEST_SKIP() << "setfacl is not installed (Debian's acl package)";
  }
  const std::string bbs_name = bbs.name, carol_name = carol.name,
                    group = fido.name;
  struct Case {
    const char* name;
    // The board's owner and mode, and the entry setfacl -m adds.
    const char* owner;
    mode_t mode;
    std::string entry;
    bool as_bbs;
    bool hard_linked;  // SYSMSG.DAT has a second name in bbs's home
    int status;
    // Standard error's whole text, for the board's folder.
    std::function<std::string(const std::string& board)> errors;
  } cases[] = {
      {"a root run, the list letting a user in", "root", 0755,
       "u:" + bbs_name + ":rwx", false, false, 1,
       [&](const std::string& board) {
         return "\n" + board + "/SYSMSG.DAT is in a folder that user " +
                bbs_name + " can write through an access control list (" +
                board +
                "); a run as root does not work there: run it as that user "
                "(runuser -u " +
                bbs_name + " -- korvane ...).\n";
       }},
      {"a root run, the list letting a group in", "root", 0755,
       "g:" + group + ":rwx", false, false, 1,
       [&](const std::string& board) {
         return "\n" + board + "/SYSMSG.DAT is in a folder that group " +
                group + " can write through an access control list (" + board +
                "); a run as root does not work there: run it as a user of "
                "that group (runuser -u USER -- korvane ...).\n";
       }},
      {"a file of two names, the list letting the other user in", "", 0755,
       "u:" + carol_name + ":rwx", true, true, 1,
       [&](const std::string& board) {
         return "\n" + board +
                "/SYSMSG.DAT has 2 hard links in a folder that user " +
                carol_name +
                " can write through an access control list; Korvane does not "
                "write through them.\n";
       }},
      {"a file of two names, the list naming the board's user alone", "", 0755,
       "u:" + bbs_name + ":rwx", true, true, 0,
       [](const std::string&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::string owner = *c.owner ? c.owner : bbs_name;
    give_board(owner, owner, c.mode);
    std::string command = "setfacl -m " + c.entry + " '" + board() + "'";
    if (std::system(command.c_str()) != 0) {
      GTEST_SKIP() << "this file system keeps no access control lists";
    }
    if (c.hard_linked) {
      hard_link(board() + "/SYSMSG.DAT", file("home/SECOND.DAT"));
    }
    std::map<std::string, EntryState> before = snapshot(*scratch);
    RunResult r = run({"-c" + board() + "/SYSMSG.DAT", "-q", "-x5"},
                      c.as_bbs ? bbs.name : "");
    EXPECT_EQ(r.status, c.status) << r.output << r.errors;
    EXPECT_EQ(r.errors, c.errors(board()));
    if (c.status != 0) {
      EXPECT_TRUE(snapshot(*scratch) == before) << "a file changed";
    }
  }
}

// A board copied into a folder named with escapes, of the board's user:
// root's refusal used to send the folder's name to the terminal raw (an
// escape sequence, the 8-bit escape 0x9B, a newline), named as typed and
// as the working folder alike.
TEST_F(Root, AFoldersNameInARefusalIsShownWithoutControls) {
  const std::string evil = "\x1b]0;PWNED\a\x1b[2J\x9b\n";
  const std::string shown = "?]0;PWNED??[2J??";
  struct Case {
    const char* name;
    bool from_inside;  // run in the folder, naming the file alone
  } cases[] = {{"named as typed", false}, {"the working folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::string folder = board() + "/" + evil;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_file(folder + "/SYSMSG.DAT", read_file(board() + "/SYSMSG.DAT"));
    own(folder, bbs.name, bbs.name);
    own(folder + "/SYSMSG.DAT", bbs.name, bbs.name);
    std::string typed = c.from_inside ? "SYSMSG.DAT" : folder + "/SYSMSG.DAT";
    std::vector<std::string> words =
        built_command(file("korvane"), {"-c" + typed, "-q"});
    RunResult r = run_program(
        c.from_inside ? folder : board(), words[0],
        std::vector<std::string>(words.begin() + 1, words.end()), "y");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.errors,
        folder_refused(c.from_inside ? "SYSMSG.DAT"
                                     : board() + "/" + shown + "/SYSMSG.DAT",
                       "user " + bbs.name, board() + "/" + shown,
                       "that user (runuser -u " + bbs.name));
    for (const std::string& text : {r.output, r.errors}) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos);
      EXPECT_EQ(text.find('\x9b'), std::string::npos);
    }
  }
}

// A file the run makes takes its mode from another, and used to take its
// set-user-ID and set-group-ID bits too while it could not take that
// file's owner: a group member's 6775 board gave the run's user a backup
// that ran as that user.  Now the set-user-ID bit is kept only by a file
// of the same owner, the set-group-ID bit only by one of the same group;
// a privileged run that cannot give a file its owner is refused.
TEST_F(Root, NoFileTakesTheSetIdBitsOfAnotherUserOrGroup) {
  const std::string bbs_name = bbs.name, carol_name = carol.name,
                    fido_name = fido.name;
  struct Row {
    const char* name;
    std::string owner, group;  // of the 6775 configuration file
    bool shared;    // in a folder of the board's user and group (2775),
                    // else in root's (0755)
    bool as_bbs;    // in its groups; else as root
    bool capable;   // with CAP_DAC_OVERRIDE alone
    uint32_t mode;  // of each file made, 0 when refused
    std::string made_group;  // and its group
    // A new Squish list takes the mode alone: it stays the run's file.
    uint32_t list_mode;
    std::string list_group;
  } rows[] = {
      {"a file of another user of the board's group", carol_name, fido_name,
       true, true, false, 02775, fido_name, 02775, fido_name},
      {"a file of the run's user and of another group", bbs_name, carol_name,
       true, true, false, 04775, fido_name, 04775, fido_name},
      {"a file of the run's user and group", bbs_name, fido_name, true, true,
       false, 06775, fido_name, 06775, fido_name},
      {"a file of the board's user, run as root", bbs_name, fido_name, false,
       false, false, 06775, fido_name, 0775, "root"},
      {"a run holding CAP_DAC_OVERRIDE alone", carol_name, carol_name, false,
       true, true, 0, "", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fresh();
    std::string config = board() + "/SYSMSG.DAT";
    ASSERT_EQ(unlink((board() + "/SYSMSG.IDX").c_str()), 0);
    if (row.shared) {
      give_board(bbs_name, fido_name, 02775);
    }
    own(config, row.owner, row.group);
    ASSERT_EQ(chmod(config.c_str(), 06775), 0);
    std::vector<std::string> args = {"-c" + config, "-q", "-b",
                                     "-s" + board() + "/SQUISH.CFG"};
    // The board's files: its folder's time tells of a temporary file made
    // and removed.
    auto board_files = [&] {
      std::map<std::string, EntryState> shot;
      for (const std::string& name : list_folder(board())) {
        shot[name] = entry_state(board() + "/" + name);
      }
      return shot;
    };
    std::map<std::string, EntryState> before = board_files();
    RunResult r = run(args, row.as_bbs ? bbs_name : "", row.capable, true);
    if (row.mode == 0) {
      // The preview says it too, from the capabilities the run holds.
      for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "previewed" : "run");
        if (preview) {
          args.push_back("-n");
          r = run(args, row.as_bbs ? bbs_name : "", row.capable, true);
        }
        EXPECT_EQ(r.status, 1) << r.errors;
        EXPECT_EQ(r.errors, "\n" + board() +
                                "/SYSMSG.IDX cannot keep its owner " +
                                row.owner +
                                " (Operation not permitted); nothing was "
                                "changed.\n");
        EXPECT_TRUE(board_files() == before) << "a file changed";
      }
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string run_user = row.as_bbs ? bbs_name : "root";
    auto expect_made_as = [&](const std::string& name, uint32_t mode,
                              const std::string& owner,
                              const std::string& group_name, const char* when) {
      struct stat st;
      ASSERT_EQ(stat((board() + "/" + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, mode) << name << when;
      EXPECT_EQ(st.st_uid, uid_t(std::stoul(id_of("-u", owner))))
          << name << when;
      const group* made_group = getgrnam(group_name.c_str());
      ASSERT_NE(made_group, nullptr) << group_name;
      EXPECT_EQ(st.st_gid, made_group->gr_gid) << name << when;
    };
    std::string made_owner = row.as_bbs ? bbs_name : row.owner;
    auto expect_made = [&](const std::string& name, const char* when) {
      expect_made_as(name, row.mode, made_owner, row.made_group, when);
    };
    for (const char* name : {"SYSMSG.BAK", "SYSMSG.IDX"}) {
      expect_made(name, "");
    }
    expect_made_as("SQUISH.CFG", row.list_mode, run_user, row.list_group, "");
    // The file as it was before an undo is kept as the newest backup, made
    // as the first one was.
    ASSERT_EQ(chmod(config.c_str(), 06775), 0);
    r = run({"-c" + config, "--undo"}, row.as_bbs ? bbs_name : "", row.capable,
            true);
    ASSERT_EQ(r.status, 0) << r.errors;
    expect_made("SYSMSG.BAK", ", kept by --undo");
  }
}

// A pseudo-file of the kernel's is no list: -d linked to the run's own
// environment, or to a control of the kernel's, would copy it into the
// board.  Each pseudo-file system is tried where a file of it can be
// reached here.
TEST_F(Root, APseudoFileIsNoList) {
  struct Kind {
    const char* name;
    uint32_t magic;  // the file system's type, as statfs gives it
    std::vector<const char*> files;
  };
  const Kind kinds[] = {
      {"procfs", 0x9fa0, {"/proc/self/environ"}},
      {"cgroup",
       0x27e0eb,
       {"/sys/fs/cgroup/pids/tasks", "/sys/fs/cgroup/memory/tasks",
        "/sys/fs/cgroup/systemd/tasks"}},
      {"cgroup2",
       0x63677270,
       {"/sys/fs/cgroup/cgroup.controllers",
        "/sys/fs/cgroup/unified/cgroup.controllers"}},
      {"tracefs",
       0x74726163,
       {"/sys/kernel/tracing/trace", "/sys/kernel/debug/tracing/trace"}},
      {"securityfs", 0x73636673, {"/sys/kernel/security/lsm"}},
      {"efivarfs",
       0xde5e81e4,
       {"/sys/firmware/efi/efivars/"
        "SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c"}},
  };
  struct Case {
    const char* name;
    bool as_bbs;
  } cases[] = {{"as root", false}, {"as the board's user", true}};
  std::string missing;
  for (const Kind& kind : kinds) {
    std::string found;
    for (const char* path : kind.files) {
      struct stat st;
      struct statfs fs;
      if (stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
          statfs(path, &fs) == 0 && uint32_t(fs.f_type) == kind.magic) {
        found = path;
        break;
      }
    }
    if (found.empty()) {
      missing += std::string(missing.empty() ? "" : ", ") + kind.name;
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " (" + found + "), " + c.name);
      fresh();
      if (c.as_bbs) {
        give_board(bbs.name, bbs.name, 0755);
      }
      plant_link("FIDONET.NA", found, c.as_bbs ? bbs.name : "root");
      std::map<std::string, EntryState> before = snapshot(*scratch);
      RunResult r = run(list_args(board()), c.as_bbs ? bbs.name : "");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.errors, "\nUnable to open " + board() +
                              "/FIDONET.NA descriptions file (not a regular "
                              "file).\n");
      EXPECT_TRUE(snapshot(*scratch) == before);
    }
  }
  if (!missing.empty()) {
    // Said, not skipped: the kinds found here ran.
    std::printf("Rows not run, no file of theirs is mounted here: %s\n",
                missing.c_str());
  }
}

// The same board, with no link planted, works when run as its own user, and
// as root where root owns the way.
TEST_F(Root, TheBoardWorksForItsOwnUser) {
  struct Case {
    const char* name;
    bool as_bbs;
  } cases[] = {{"as the board's user", true}, {"as root", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    if (c.as_bbs) {
      give_board(bbs.name, bbs.name, 0755);
    }
    std::string before = read_file(board() + "/SYSMSG.DAT");
    RunResult r =
        run({"-c" + board() + "/SYSMSG.DAT", "-d" + board() + "/FIDONET.NA",
             "-q", "-s" + board() + "/SQUISH.CFG", "-b"},
            c.as_bbs ? bbs.name : "");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_NE(read_file(board() + "/SYSMSG.DAT"), before);
    EXPECT_EQ(read_file(board() + "/SYSMSG.BAK"), before);
    EXPECT_TRUE(file_exists(board() + "/SQUISH.CFG"));
    struct stat st;
    ASSERT_EQ(stat((board() + "/SYSMSG.IDX").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid,
              uid_t(c.as_bbs ? std::stoi(id_of("-u", bbs.name)) : 0));
  }
}

// The way is taken once: a folder swapped for a link while the run works
// leads none of its writes elsewhere.
TEST(Way, AFolderSwappedDuringTheRunLeadsNothingElsewhere) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("board").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
  TempDir demo;
  copy_demo_board(demo);
  for (const char* name : {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA"}) {
    write_file(dir.file(std::string("board/") + name),
               read_file(demo.file(name)));
    write_file(dir.file(std::string("elsewhere/") + name), kPrecious);
  }
  write_file(dir.file("elsewhere/SQUISH.CFG"), kPrecious);
  FaultEnv env;
  bool swapped = false;
  // The pause: when the run first writes, its folder is moved away and a
  // link to another folder put in its place.
  env.before = [&](FileOp op, int, const char*) {
    if (op == FileOp::kWrite && !swapped) {
      swapped = true;
      ASSERT_EQ(rename(dir.file("board").c_str(), dir.file("moved").c_str()),
                0);
      ASSERT_EQ(symlink("elsewhere", dir.file("board").c_str()), 0);
    }
  };
  std::vector<std::string> args = {"korvane",
                                   "-c" + dir.file("board/SYSMSG.DAT"),
                                   "-d" + dir.file("board/FIDONET.NA"),
                                   "-q",
                                   "-rN",
                                   "-s" + dir.file("board/SQUISH.CFG"),
                                   "-b"};
  std::vector<const char*> argv;
  for (const std::string& a : args) {
    argv.push_back(a.c_str());
  }
  ScriptedKeys keys("y");
  CapturedOutput out;
  int status = run_korvane(int(argv.size()), argv.data(), env);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(status, 0) << out.errors();
  for (const char* name :
       {"SYSMSG.DAT", "SYSMSG.IDX", "FIDONET.NA", "SQUISH.CFG"}) {
    EXPECT_EQ(read_file(dir.file(std::string("elsewhere/") + name)), kPrecious)
        << name;
  }
  EXPECT_EQ(list_folder(dir.file("elsewhere")),
            (std::vector<std::string>{"FIDONET.NA", "SQUISH.CFG", "SYSMSG.DAT",
                                      "SYSMSG.IDX"}));
  EXPECT_TRUE(file_exists(dir.file("moved/SQUISH.CFG")));
  EXPECT_TRUE(file_exists(dir.file("moved/SYSMSG.BAK")));
  EXPECT_NE(read_file(dir.file("moved/SYSMSG.DAT")),
            read_file(demo.file("SYSMSG.DAT")));
}

}  // namespace
