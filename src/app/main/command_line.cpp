/*
 * Turns the program's arguments into one CommandLine value, and holds the help text and the rule
 * for the per-user data folder. Parsing has two stages: a loop stores the values and the mode,
 * then checks refuse options that do not go together, which has to wait because an option may
 * stand before its command. Nothing here opens a file or prints; a refusal goes back to the caller
 * as Mode::Error with its reason. The usage text is also read by code, to list the commands that
 * need no display, so its layout matters.
 */
#include "app/main/command_line.h"

namespace app {

// CommandsWithoutDisplay looks for the program's name followed by a space, so running text here
// must not put a space right after the name; the folder paths near the end have a comma there. A
// bracketed option before a command has to be closed by "] ".
const char* UsageText() {
  return "Usage: rud-erez [--data DIR | --user-data]        start the program on the desktop\n"
         "       rud-erez [--data DIR] --script FILE       run a scripted-user script on the desktop\n"
         "       rud-erez [--data DIR] --headless --script FILE\n"
         "                                                 run a scripted-user script without a screen\n"
         "       rud-erez [--data DIR] import FILE.csv     load count lines from CSV\n"
         "       rud-erez [--data DIR] export FILE.csv|-   write every count line as CSV (-: standard output)\n"
         "       rud-erez [--data DIR] scan FILE           apply stored scans (code or code,quantity)\n"
         "       rud-erez [--data DIR] report FILE.pdf|FILE.csv|- [--lines differences|uncounted|all]\n"
         "                                                 write the count's variance report\n"
         "       rud-erez [--data DIR] serve [--listen HOST:PORT] [--cert FILE --key FILE]\n"
         "                                                 scan stations in the browser (default\n"
         "                                                 127.0.0.1:8471; HTTPS with a certificate)\n"
         "       rud-erez [--data DIR] review FILE.csv [--lines outside|recount|accepted|uncounted|all]\n"
         "                                                 write the count review's lines\n"
         "       rud-erez [--data DIR] history FILE.csv|- [--sku SKU] [--since YYYY-MM-DD]\n"
         "                                                 write the count history: who changed which\n"
         "                                                 line, when, from where (oldest first)\n"
         "       rud-erez [--data DIR] adjustments FILE.csv\n"
         "                                                 write the differences to post to the stock system\n"
         "       rud-erez [--data DIR] settings [--quantity-tolerance N] [--percent-tolerance N]\n"
         "                                  [--value-tolerance N] [--blind on|off]\n"
         "                                                 show or change the count settings\n"
         "       rud-erez demo DIR                         make a data folder with sample lines\n"
         "       rud-erez [--data DIR] check               check the count lines file for damage\n"
         "       rud-erez [--data DIR] rebuild             rebuild its keys (closed on every station)\n"
         "       rud-erez --help | --version\n"
         "\n"
         "DIR holds the data files, the settings file Zimbrot.INI and the error log\n"
         "(default: the current folder; --user-data: $XDG_DATA_HOME/rud-erez, by\n"
         "default ~/.local/share/rud-erez, as the desktop menu's entry starts it).\n"
         "Results go to standard output, failures and warnings to standard error.\n"
         "--database URI (or the environment variable RUD_DATABASE) keeps the data files\n"
         "on a PostgreSQL server instead, for counting with several stations; URI is a\n"
         "libpq connection string such as postgresql://user@host/dbname.  The settings\n"
         "file and the error log stay in DIR.  Give a password in ~/.pgpass, PGPASSFILE or\n"
         "PGPASSWORD, as for other PostgreSQL programs, not in URI: every user can read it.\n";
}

std::string CommandsWithoutDisplay() {
  // Read off the usage, so that a new command is named here too: every line
  // "rud-erez [options] WORD ..." but the desktop's own.
  std::string out;
  const std::string usage = UsageText();
  size_t at = 0;
  while ((at = usage.find("rud-erez ", at)) != std::string::npos) {
    // Nine is the length of "rud-erez " with its space, so at now stands on what follows the name,
    // and the next search goes on from there.
    at += 9;
    const size_t end = usage.find('\n', at);
    std::string rest = usage.substr(at, end - at);
    while (!rest.empty() && rest[0] == '[') rest.erase(0, rest.find("] ") + 2);  // options
    // From "[--data DIR] import FILE.csv ..." the bracket is gone by now and this gives "import".
    // The first usage line has only padding after its bracket, so its word is empty and the line
    // is skipped below.
    std::string command = rest.substr(0, rest.find(' '));
    if (command == "--headless") command = "--headless --script FILE";
    // A plain --script needs the desktop. --help shares its usage line with --version and only the
    // first word is read, so both are added at the end instead.
    if (command.empty() || command[0] == '[' || command == "--script" || command == "--help") continue;
    out += (out.empty() ? "" : ", ") + command;
  }
  return out + ", --help, --version";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool headless = false;
  bool settingGiven = false;
  bool dataGiven = false;
  // Returns a copy of cl with what was read so far, not a blank one: main uses databaseArgument
  // even when the command line is refused.
  auto fail = [&cl](std::string why) {
    cl.mode = CommandLine::Mode::Error;
    cl.error = std::move(why);
    return cl;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i onto it, so that the loop does not read it again as an
    // option. Its text is not examined, so one that starts with "--" is taken too; null means
    // there was none left. The reference a stays on the option's own name, which the messages
    // need.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)what;
      return &args[++i];
    };
    // Ends the parsing at once: later arguments are not read and the checks after the loop are
    // skipped. A mistake in an earlier argument has already returned its error.
    if (a == "--help" || a == "-h") {
      cl.mode = CommandLine::Mode::Help;
      return cl;
    } else if (a == "--version") {
      cl.mode = CommandLine::Mode::Version;
      return cl;
    } else if (a == "--data") {
      const std::string* v = value("DIR");
      if (!v) return fail("--data needs a folder");
      cl.dataFolder = *v;
      // The folder's text cannot show whether the option was given, since --data "" leaves it
      // empty; the clash with --user-data needs to know.
      dataGiven = true;
    } else if (a == "--user-data") {
      cl.userData = true;
    } else if (a == "--database") {
      const std::string* v = value("--database");
      // An empty string is refused because main takes an empty database as not given and turns to
      // RUD_DATABASE.
      if (!v || v->empty()) return fail("--database needs a connection string");
      cl.database = *v;
      // value has already moved i to the connection string: for "--database URI" alone i is 1, and
      // the string is argv[2].
      cl.databaseArgument = i + 1;  // args leave out the program's name
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--script") {
      const std::string* v = value("FILE");
      if (!v) return fail("--script needs a file");
      cl.script = *v;
    } else if (a == "scan") {
      const std::string* v = value("FILE");
      if (!v) return fail("scan needs a file of scans");
      cl.file = *v;
      cl.mode = CommandLine::Mode::Scan;
    } else if (a == "import" || a == "export" || a == "demo") {
      const std::string* v = value("FILE");
      if (!v) return fail(a + " needs " + (a == "demo" ? "a folder" : "a CSV file"));
      cl.file = *v;
      cl.mode = a == "import"   ? CommandLine::Mode::Import
                : a == "export" ? CommandLine::Mode::Export
                                : CommandLine::Mode::Demo;
    } else if (a == "check" || a == "rebuild") {
      cl.mode = a == "check" ? CommandLine::Mode::Check : CommandLine::Mode::Rebuild;
    } else if (a == "history") {
      const std::string* v = value("FILE");
      if (!v) return fail("history needs a CSV file");
      cl.file = *v;
      cl.mode = CommandLine::Mode::History;
    } else if (a == "--sku" || a == "--since") {
      const std::string* v = value("VALUE");
      // Empty is refused here because the check after the loop reads an empty sku or since as not
      // given.
      if (!v || v->empty()) return fail(a + (a == "--sku" ? " needs a SKU" : " needs a day, YYYY-MM-DD"));
      (a == "--sku" ? cl.sku : cl.since) = *v;
    } else if (a == "review" || a == "adjustments") {
      const std::string* v = value("FILE");
      if (!v) return fail(a + " needs a CSV file");
      cl.file = *v;
      cl.mode = a == "review" ? CommandLine::Mode::Review : CommandLine::Mode::Adjustments;
    } else if (a == "settings") {
      cl.mode = CommandLine::Mode::Settings;
    } else if (a == "--quantity-tolerance" || a == "--percent-tolerance" || a == "--value-tolerance") {
      // An empty value is let through: the optional then holds "", which is different from holding
      // nothing when the option is left out. Whether the text is a number is not checked here.
      const std::string* v = value("N");
      if (!v) return fail(a + " needs a number, or \"\" to clear it");
      (a == "--quantity-tolerance" ? cl.quantityTolerance
       : a == "--percent-tolerance" ? cl.percentTolerance
                                    : cl.valueTolerance) = *v;
      settingGiven = true;
    } else if (a == "--blind") {
      const std::string* v = value("on|off");
      if (!v || (*v != "on" && *v != "off")) return fail("--blind takes on or off");
      cl.blind = *v == "on";
      settingGiven = true;
    } else if (a == "report") {
      const std::string* v = value("FILE");
      if (!v) return fail("report needs a .pdf or .csv file");
      cl.file = *v;
      cl.mode = CommandLine::Mode::Report;
    } else if (a == "serve") {
      cl.mode = CommandLine::Mode::Serve;
    } else if (a == "--listen") {
      const std::string* v = value("HOST:PORT");
      if (!v || v->empty()) return fail("--listen needs HOST:PORT");
      cl.listen = *v;
    } else if (a == "--cert" || a == "--key") {
      const std::string* v = value("FILE");
      if (!v || v->empty()) return fail(a + " needs a PEM file");
      (a == "--cert" ? cl.certFile : cl.keyFile) = *v;
    } else if (a == "--lines") {
      const std::string* v = value("WHICH");
      if (!v) return fail("--lines needs which lines");
      cl.lines = *v;
    } else {
      return fail("unknown argument '" + a + "'");
    }
  }
  // The default is filled in here and not in CommandLine, because an empty lines has to mean "not
  // given" for the other modes, which refuse the option. The words are checked here too, since
  // main does not look at the result when it parses them.
  if (cl.mode == CommandLine::Mode::Report) {
    if (cl.lines.empty()) cl.lines = "differences";
    if (cl.lines != "differences" && cl.lines != "uncounted" && cl.lines != "all") {
      return fail("--lines takes differences, uncounted or all");
    }
  } else if (cl.mode == CommandLine::Mode::Review) {
    if (cl.lines.empty()) cl.lines = "outside";
    if (cl.lines != "outside" && cl.lines != "recount" && cl.lines != "accepted" && cl.lines != "uncounted" &&
        cl.lines != "all") {
      return fail("--lines takes outside, recount, accepted, uncounted or all");
    }
  } else if (!cl.lines.empty()) {
    return fail("--lines goes with report or review");
  }
  // The mode is final by now, so "--sku A1 history f.csv" passes just as the other order does,
  // while --sku with export is refused.
  if ((!cl.sku.empty() || !cl.since.empty()) && cl.mode != CommandLine::Mode::History) {
    return fail("--sku and --since go with history");
  }
  if (settingGiven && cl.mode != CommandLine::Mode::Settings) {
    return fail("--quantity-tolerance, --percent-tolerance, --value-tolerance and --blind go with settings");
  }
  const bool serveOptions = !cl.listen.empty() || !cl.certFile.empty() || !cl.keyFile.empty();
  if (serveOptions && cl.mode != CommandLine::Mode::Serve) return fail("--listen, --cert and --key go with serve");
  // The two sides differ when just one file is given: with --cert alone it is false against true.
  // With both or neither they are equal and pass.
  if (cl.certFile.empty() != cl.keyFile.empty()) return fail("HTTPS needs both --cert FILE and --key FILE");
  if (dataGiven && cl.userData) return fail("--data and --user-data both name the data folder; give one of them");
  if (headless) {
    // Commands set a mode of their own, so one still at Desktop means that none was given.
    // "--headless --script f" then ends as Headless, "--script f" alone as DesktopScript, and with
    // neither option the mode stays as it is.
    if (cl.mode != CommandLine::Mode::Desktop) return fail("--headless runs the program, not " + cl.file);
    if (cl.script.empty()) return fail("--headless needs --script FILE");
    cl.mode = CommandLine::Mode::Headless;
  } else if (!cl.script.empty()) {
    if (cl.mode != CommandLine::Mode::Desktop) return fail("--script runs the program, not " + cl.file);
    cl.mode = CommandLine::Mode::DesktopScript;
  }
  return cl;
}

// Either argument may be null, as getenv returns for an unset variable. Testing the first
// character turns away an empty XDG_DATA_HOME as well as a relative one: "data" with home
// "/home/u" gives "/home/u/.local/share/rud-erez". The caller must check for an empty result,
// because an empty dataFolder stands for the current folder.
std::string UserDataFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/rud-erez";
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/rud-erez";
  return std::string();
}

}  // namespace app
