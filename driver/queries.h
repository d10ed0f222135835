// Information output: the usage text, the version banner, the -v header and
// the queries answered once start-up is over.  Owns no state.
#pragma once

#include <optional>

// The usage text, to standard output.
void display_help();
// The --version banner: name, version, copyright and no-warranty lines.
void print_version_banner();
// The -v header, to standard error.
void print_verbose_header();

// The first query given, answered: the status the run ends with, or nothing
// when the run goes on (-v, and --help or --version under -v).  The queries
// end the run with 0 whatever was reported before them.
std::optional<int> answer_queries();

// The bug-report footer that a -v --help run prints once its children have
// printed their own help.
void print_help_footer_at_end();
