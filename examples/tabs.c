/* A small program, indented with tabs as editors write it. */
#include <stdio.h>

#define COLUMNS	80	/* a row of a half */
#define TAB_STOP	8	/* the printer's tab stops */

/* Where a tab takes the column. */
static int next_tab(int column)
{
	return (column / TAB_STOP + 1) * TAB_STOP;
}

int main(void)
{
	int column = 0;
	int c;

	while ((c = getchar()) != EOF) {
		switch (c) {
		case '\t':
			column = next_tab(column);
			break;
		case '\n':
			column = 0;
			break;
		default:
			column++;		/* one column a character */
			break;
		}
		if (column > COLUMNS)
			fprintf(stderr, "a row overflows: %d columns\n", column);
	}
	return 0;
}
