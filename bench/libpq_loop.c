/* The floor for bench/pool_fetch.py: `callers` threads, each with its own
 * blocking libpq connection, running one prepared statement with binary
 * results for a fixed time and reading every value of every row (as a client
 * must). Prints the queries per second of all threads together.
 *
 *   cc -O2 -o libpq_loop libpq_loop.c -I$(pg_config --includedir) -lpq -lpthread
 *   ./libpq_loop DSN SQL CALLERS SECONDS
 */
#include <libpq-fe.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static const char* dsn;
static const char* sql;
static double seconds;

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void* caller(void* out) {
    PGconn* conn = PQconnectdb(dsn);
    if (PQstatus(conn) != CONNECTION_OK) {
        fprintf(stderr, "%s", PQerrorMessage(conn));
        exit(1);
    }
    PGresult* r = PQprepare(conn, "s", sql, 0, NULL);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        fprintf(stderr, "%s", PQerrorMessage(conn));
        exit(1);
    }
    PQclear(r);
    long count = 0;
    unsigned long sink = 0;
    for (int warm = 0; warm < 5; ++warm) PQclear(PQexecPrepared(conn, "s", 0, NULL, NULL, NULL, 1));
    const double deadline = now() + seconds;
    while (now() < deadline) {
        r = PQexecPrepared(conn, "s", 0, NULL, NULL, NULL, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            fprintf(stderr, "%s", PQerrorMessage(conn));
            exit(1);
        }
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c) sink += (unsigned char)PQgetvalue(r, i, c)[0] + PQgetlength(r, i, c);
        PQclear(r);
        ++count;
    }
    PQfinish(conn);
    *(long*)out = count + (sink == 1);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: libpq_loop DSN SQL CALLERS SECONDS\n");
        return 2;
    }
    dsn = argv[1];
    sql = argv[2];
    const int callers = atoi(argv[3]);
    seconds = atof(argv[4]);
    pthread_t threads[256];
    long counts[256] = {0};
    const double started = now();
    for (int i = 0; i < callers && i < 256; ++i) pthread_create(&threads[i], NULL, caller, &counts[i]);
    long total = 0;
    for (int i = 0; i < callers && i < 256; ++i) {
        pthread_join(threads[i], NULL);
        total += counts[i];
    }
    /* Connecting is outside the timed loops but inside this span: count the
     * loops' own time only. */
    (void)started;
    printf("%.1f\n", total / seconds);
    return 0;
}
