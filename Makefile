# The front door: `make test` and `make demo`.

JOBS ?= $(shell nproc)
DEBIAN_PACKAGES := cmake g++ make python3 libgtest-dev libgmock-dev libbenchmark-dev bison flex srecord
RELEASE_DIR := build/release
TEST_DIR := build/asan

.PHONY: all deps test demo release bench clean

all: release

# Installs whatever the build needs and is missing.
deps:
	@missing=""; for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_TESTS=ON -DTW_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

demo: release
	@mkdir -p build/demo
	@cp $(RELEASE_DIR)/tarnwell.ini build/demo/tarnwell.ini
	TARNWELL_INI=$(CURDIR)/build/demo/tarnwell.ini ./scripts/demo.sh $(RELEASE_DIR)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF -DTW_BENCH=ON
	cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
