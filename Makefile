# kov: `make` builds the issue folder, `make run` starts the reader in it,
# `make test` builds the normal, the sanitizer and the fuzzing trees and
# runs every test, `make test-loaded` the same beside busy cores; `make
# bench` and `make fuzz` are the long runs; `make deb` builds the Debian
# package in build/; `make web` builds the web edition, build/web/, and
# `make web-run` serves it.
# tools/packages.txt lists what each needs; tools/setup-deps.sh installs it.
BUILD := build
# ISSUE=path/to/folder builds that issue instead of issue Seven, in a tree
# of its own, build/issues/NAME (NAME the folder's name, tests off): `make`,
# `make run`, `make web` and `make deb` all take it.
# A path with a space is refused here, before any tree is made: make
# splits it into words.
ISSUE ?=
ifneq ($(ISSUE),)
ifneq ($(words $(ISSUE)),1)
$(error an issue folder's path may not hold a space: $(ISSUE))
endif
ISSUE_TREE := $(BUILD)/issues/$(notdir $(abspath $(ISSUE)))
ISSUE_ARGS := -DKOV_CONTENT_DIR=$(abspath $(ISSUE))
endif
SAN   := build-san
FUZZ  := build-fuzz
JOBS  ?= $(shell nproc)
# Most tests wait on a terminal or a browser, not on the CPU: on a small
# machine more of them run at once than there are cores.
TEST_JOBS ?= $(shell n=$(JOBS); echo $$(( n < 6 ? 6 : n )))
SETUP := sh tools/setup-deps.sh

# A tree is configured once; later runs only build it. The normal tree
# starts with the tests off when `make run` makes it, and `make test`
# turns them on.
NEW_TREE = cmake -S . -G Ninja
CONFIGURE_BUILD = test -f $(BUILD)/CMakeCache.txt || $(NEW_TREE) -B $(BUILD) \
	-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOV_TESTS=$(1)
# Another issue's tree; $(1) ON builds its web edition too.
CONFIGURE_ISSUE = $(NEW_TREE) -B $(ISSUE_TREE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOV_TESTS=OFF \
	$(ISSUE_ARGS) -DKOV_WEB_EDITION=$(1) >/dev/null
CONFIGURE_SAN = test -f $(SAN)/CMakeCache.txt || $(NEW_TREE) -B $(SAN) \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON
CONFIGURE_FUZZ = test -f $(FUZZ)/CMakeCache.txt || $(NEW_TREE) -B $(FUZZ) \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOV_FUZZ=ON

# The npm packages of a folder by its lockfile (xterm.js for the page,
# puppeteer-core for the browser tests), again only when the lockfile is
# newer than what `npm ci` installed. Nothing downloads a browser.
NPM_CI = test $(1)/node_modules/.package-lock.json -nt $(1)/package-lock.json || \
	(cd $(1) && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)

.PHONY: all issue run preview test deps-run deps-deb deps-test configure-normal configure-test \
	build-normal build-san build-fuzz test-timed-then-rest test-normal test-san \
	test-soak test-fuzz test-perf test-loaded \
	fuzz bench deb web web-run clean

all: issue

deps-run:
	@$(SETUP) run

deps-deb:
	@$(SETUP) run deb

# The web edition: Emscripten, the fonts and xterm.js, no test package.
deps-web:
	@$(SETUP) run web
	@command -v npm >/dev/null || $(SETUP) npm
	@$(call NPM_CI,web)

deps-test:
	@$(SETUP) run web test deb
	@command -v npm >/dev/null || $(SETUP) npm
	@$(call NPM_CI,web)
	@$(call NPM_CI,tests/web)

ifeq ($(ISSUE),)
# The reader, the picture viewer, the data file and the pictures only.
issue: deps-run
	@$(call CONFIGURE_BUILD,OFF)
	cmake --build $(BUILD) -j$(JOBS) --target kov_issue

run: issue
	cd $(BUILD)/issue && ./kov

# The web edition: a folder of static files for any web server. A tree
# made here has the tests off; one with them on builds the page as well.
web: deps-web
	@$(call CONFIGURE_BUILD,OFF)
	@grep -qE '^KOV_(TESTS|WEB_EDITION):BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  cmake -B $(BUILD) -DKOV_WEB_EDITION=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target web

# Served on 127.0.0.1, port 8000 or the next free one.
web-run: web
	node web/serve.mjs $(BUILD)/web 8000
else
issue: deps-run
	@$(call CONFIGURE_ISSUE,OFF)
	cmake --build $(ISSUE_TREE) -j$(JOBS) --target kov_issue

run: issue
	cd $(ISSUE_TREE)/issue && ./kov

web: deps-web
	@$(call CONFIGURE_ISSUE,ON)
	cmake --build $(ISSUE_TREE) -j$(JOBS) --target web

web-run: web
	node web/serve.mjs $(ISSUE_TREE)/web 8000
endif

configure-normal: deps-test
	@$(call CONFIGURE_BUILD,ON)
	@grep -q '^KOV_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -B $(BUILD) -DKOV_TESTS=ON

configure-test: configure-normal
	@$(CONFIGURE_SAN)
	@$(CONFIGURE_FUZZ)

# The three trees are built side by side: the normal one with gcc, the
# sanitizer one with clang (so both compilers see all the code, warnings
# as errors), the fuzzing one only its fuzz targets (and their replays,
# which clang builds there without sanitizers). Then the sanitizer
# tree's soak walk (where it finds the most) runs beside the rest: first
# the timed tests (label perf), which run only in the optimised tree and
# with nothing else but the walk, then the other tests of all three trees
# side by side (the build checks, the costs that load does not change and
# the package once, in the normal tree). Every suite runs whatever an
# earlier one did: a suite that fails is written down in SUITES, and
# `make test` fails at the end naming each and its failed tests, as it
# does when it leaves the work tree changed.
SUITES := $(CURDIR)/$(BUILD)/suites
test: configure-test
	@rm -rf $(SUITES) && mkdir -p $(SUITES)
	@git status --porcelain 2>/dev/null > $(BUILD)/status-before || true
	@$(MAKE) --no-print-directory -j3 --output-sync=target build-normal build-san build-fuzz
	@$(MAKE) --no-print-directory -j4 --output-sync=target test-soak test-timed-then-rest \
	  SUITES_DIR=$(SUITES)
	@git status --porcelain 2>/dev/null > $(BUILD)/status-after || true
	@cmp -s $(BUILD)/status-before $(BUILD)/status-after || { \
	  echo "make test changed the work tree:"; \
	  diff $(BUILD)/status-before $(BUILD)/status-after; echo "work tree" >> $(SUITES)/failed; }
	@if test -s $(SUITES)/failed; then echo "make test FAILED:"; \
	  while read -r suite; do echo "  $$suite"; test ! -f "$(SUITES)/$$suite.log" || \
	    sed -n '/tests FAILED:/,$$s/^[[:space:]]*[0-9]* - /    /p' "$(SUITES)/$$suite.log"; \
	  done < $(SUITES)/failed; exit 1; fi
	@echo "make test: every suite passed"

# A suite's ctest run. Under `make test` (SUITES_DIR set) its log goes to
# SUITES_DIR and a failure writes its name to SUITES_DIR/failed, and the
# run goes on; alone, it fails as it is.
SUITE = $(if $(SUITES_DIR),$(2) -O $(SUITES_DIR)/$(1).log || echo $(1) >> $(SUITES_DIR)/failed,$(2))

# The whole of `make test` beside stress-ng, which keeps cores busy as
# other work would (STRESS, twelve of them by default): every check holds
# there too. On two cores with one busy:
#   taskset -c 0,1 make test-loaded STRESS="--cpu 1 --taskset 0"
STRESS ?= --cpu 12
test-loaded: configure-test
	@stress-ng $(STRESS) --quiet & load=$$!; \
	  $(MAKE) --no-print-directory test; status=$$?; \
	  kill $$load; wait $$load; exit $$status

build-normal:
	cmake --build $(BUILD) -j$(JOBS)

build-san:
	cmake --build $(SAN) -j$(JOBS)

build-fuzz:
	cmake --build $(FUZZ) -j$(JOBS) --target kov_fuzzers

test-timed-then-rest:
	@$(MAKE) --no-print-directory test-perf
	@$(MAKE) --no-print-directory test-normal test-san test-fuzz

test-normal:
	@$(call SUITE,normal,cd $(BUILD) && ctest --output-on-failure -j$(TEST_JOBS) -LE '^(perf|soak)$$')

test-san:
	@$(call SUITE,sanitizer,cd $(SAN) && ctest --output-on-failure -j$(TEST_JOBS) \
	  -LE '^(perf|cost|soak|build|deb)$$')

test-soak:
	@$(call SUITE,soak,cd $(SAN) && ctest --output-on-failure -L '^soak$$')

test-fuzz:
	@$(call SUITE,fuzz,cd $(FUZZ) && ctest --output-on-failure --no-tests=error -j$(JOBS) -L '^fuzz$$')

test-perf:
	@$(call SUITE,perf,cd $(BUILD) && ctest --output-on-failure -L '^perf$$')

# Each fuzz target for minutes (KOV_FUZZ_LONG_SECONDS), in the clang tree.
fuzz: deps-test
	@$(CONFIGURE_FUZZ)
	cmake --build $(FUZZ) -j$(JOBS) --target kov_fuzzers
	cd $(FUZZ) && ctest -C Long --output-on-failure -j$(JOBS) -L fuzz-long

# Repeated and interleaved, so that kov and libvterm see the same load.
bench: configure-normal
	cmake --build $(BUILD) -j$(JOBS) --target kov_bench
	$(BUILD)/bench/kov_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

# make preview FILE=texts/x.txt (or an .ans or .kimg, and ISSUE= as
# above): that one file as the issue's reader shows it, in this terminal.
PREVIEW_TREE := $(if $(ISSUE),$(ISSUE_TREE),$(BUILD))
preview: deps-run
ifeq ($(ISSUE),)
	@$(call CONFIGURE_BUILD,OFF)
else
	@$(call CONFIGURE_ISSUE,OFF)
endif
	@test -n "$(FILE)" || { echo "make preview FILE=path/to/file"; exit 2; }
	cmake --build $(PREVIEW_TREE) -j$(JOBS) --target kov_preview
	$(PREVIEW_TREE)/preview/kov-preview $(FILE)

# The package from the normal tree (tests on or off, as it was made), or
# from the issue's own tree: build/kov_1.0_amd64.deb, or for another issue
# build/issues/NAME/PACKAGE_1.0_amd64.deb.
ifeq ($(ISSUE),)
deb: deps-deb
	@$(call CONFIGURE_BUILD,OFF)
	cmake --build $(BUILD) -j$(JOBS) --target kov_package
	cd $(BUILD) && cpack -G DEB
else
deb: deps-deb
	@$(call CONFIGURE_ISSUE,OFF)
	cmake --build $(ISSUE_TREE) -j$(JOBS) --target kov_package
	cd $(ISSUE_TREE) && cpack -G DEB
endif

clean:
	rm -rf $(BUILD) $(SAN) $(FUZZ)
