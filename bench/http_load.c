/* A load of GET requests on new connections: CONNECTIONS threads, each connecting, sending one
   request with "Connection: close" and reading to the server's close, for SECONDS. Prints the
   replies read and how many of them were not 200.
     http_load PORT PATH HOST SECONDS CONNECTIONS */

#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* These four are set by main before the threads start and only read afterwards, so they need no
   lock. */
static unsigned short port;
static char request[1024];
static size_t request_size;
static struct timespec deadline;

/* Each thread has its own, which main reads only after joining it. */
struct count {
    long replies;
    long failures;
};

static int before_deadline(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* Nanoseconds decide only within the same second: 15 s 100 ns is before 15 s 200 ns. */
    return now.tv_sec < deadline.tv_sec ||
           (now.tv_sec == deadline.tv_sec && now.tv_nsec < deadline.tv_nsec);
}

static void* load(void* out) {
    struct count* count = out;
    const struct sockaddr_in address = {
        .sin_family = AF_INET, .sin_port = htons(port), .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    char reply[65536];
    /* The time is checked only between requests, so one under way at the deadline is still
       finished and counted. */
    while (before_deadline()) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        size_t got = 0;
        if (connect(fd, (const struct sockaddr*)&address, sizeof address) == 0 &&
            write(fd, request, request_size) == (ssize_t)request_size) {
            ssize_t n;
            /* Ends at the server's close, at an error, or once 65535 bytes are held, when the room
               left is 0 and read returns 0. */
            while ((n = read(fd, reply + got, sizeof reply - 1 - got)) > 0)
                got += (size_t)n;
        }
        close(fd);
        /* After a failed connection or write `got` is 0, so the reply is empty and counts as a
           failure below. */
        reply[got] = '\0';
        ++count->replies;
        /* Twelve characters cover the version and the status code; either HTTP version will do. */
        if (strncmp(reply, "HTTP/1.0 200", 12) != 0 && strncmp(reply, "HTTP/1.1 200", 12) != 0)
            ++count->failures;
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s PORT PATH HOST SECONDS CONNECTIONS\n", argv[0]);
        return 2;
    }
    port = (unsigned short)atoi(argv[1]);
    request_size = (size_t)snprintf(request, sizeof request,
                                    "GET %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n",
                                    argv[2], argv[3]);
    const int threads = atoi(argv[5]);
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += atoi(argv[4]);
    pthread_t* thread = calloc((size_t)threads, sizeof *thread);
    struct count* counts = calloc((size_t)threads, sizeof *counts);
    for (int i = 0; i < threads; ++i)
        pthread_create(&thread[i], NULL, load, &counts[i]);
    long replies = 0, failures = 0;
    for (int i = 0; i < threads; ++i) {
        /* Joining first makes the thread's counts final before they are added. */
        pthread_join(thread[i], NULL);
        replies += counts[i].replies;
        failures += counts[i].failures;
    }
    printf("%ld %ld\n", replies, failures);
    return 0;
}
